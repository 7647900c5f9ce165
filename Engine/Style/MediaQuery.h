#pragma once

// Media query lists (@media, @import, the MEDIA attribute): media types
// with "not" and "only", and the width, height and orientation features
// (with min- and max-, and the range forms "(width >= 600px)"), evaluated
// against a viewport the caller gives. Features the engine does not know
// make their query false, as the standard says for unknown features.

#include "Engine/Style/CssTokenizer.h"

#include <string_view>
#include <vector>

struct Viewport {
    enum Medium : uint8_t { kScreen, kPrint };
    float width = 800;    // CSS pixels
    float height = 600;
    Medium medium = kScreen;
    float fontSize = 16;  // what "em" means in a media query
};

class MediaQueryList {
public:
    // An empty list matches every medium.
    MediaQueryList() = default;
    static MediaQueryList Parse(const CssToken* tokens, size_t n);
    static MediaQueryList Parse(std::string_view text);

    bool Matches(const Viewport& v) const;
    // Whether the result can change with the viewport's size.
    bool DependsOnSize() const { return sizeDependent; }
    bool Empty() const { return queries.empty(); }

private:
    struct Feature {
        enum Name : uint8_t { kWidth, kHeight, kAspect, kOrientation, kFalse, kTrue } name = kTrue;
        enum Op : uint8_t { kEq, kMin, kMax, kMinOpen, kMaxOpen } op = kEq;
        float value = 0;            // pixels, or a ratio
        bool emUnits = false;       // value is in ems
        bool landscape = false;
    };
    struct Query {
        bool negated = false;
        bool invalid = false;          // a syntax error: "not all", even with "not"
        enum Type : uint8_t { kAll, kScreen, kPrint, kOther } type = kAll;
        std::vector<Feature> features;
    };
    static bool ParseQuery(const CssToken* t, size_t n, Query* q);
    static bool ParseFeature(const CssToken* t, size_t n, Query* q);
    static bool FeatureMatches(const Feature& f, const Viewport& v);

    std::vector<Query> queries;
    bool sizeDependent = false;
};
