#pragma once

// A_DocElem: a link. Its content is drawn in the link colour, underlined;
// a click or a pointer move over it offers its HREF (or its ONCLICK script
// for a click when scripts are enabled).

#include "Engine/Base/StrRef.h"
#include "Engine/Layout/TagDocElem.h"

class A_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
    bool IsActive() override;
    bool Action(::Action action, UrlQuery* query) override;

    // Shared with the attribute values.
    StrRef href;
    StrRef name;
    StrRef alt;
    StrRef onclick;
};
