#pragma once

// Forward declarations that break include cycles between engine headers.

class BBitmap;
class BLooper;
class BPositionIO;
class Cache;
struct Constraint;
class CookiesMgr;
class DocElem;
class Document;
class DrawingSurface;
class JsCtx;
class PagePictures;
class Resource;
class ResourceGetter;
class Style;
class Tag;
class TagAttr;
class TagDocElem;
class Url;
class UrlQuery;

// The gesture passed to DocElem::Action and HTMLFrame::Select.
enum Action { ACTION_CLICK = 0, ACTION_MOVE = 2 };
