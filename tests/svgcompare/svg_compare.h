#pragma once
// Compares the ground the level tool builds from an SVG file with the pixels
// librsvg paints for it (rsvg-convert), both drawn about 1000 units across.

#include <string>

namespace svgcompare {

struct Comparison {
    bool built = false;       // the level tool accepted the drawing
    std::string error;        // its first error, or what kept the comparison from running
    bool painted = false;     // librsvg painted any pixel at all
    double iou = 0;           // intersection over union of the shares of pixels covered
    // The pixels' worth of area only one of them covers, shares of pixels
    // summed (an edge a third of a pixel off along 900 pixels counts 300):
    // these add up to what the IoU misses.
    std::size_t onlyGround = 0, onlyPainted = 0;
    double buildMs = 0;       // reading, union and filling, without file input and output
    double parseMs = 0;       // the anchor: tinyxml2 parsing the same text, nothing more
    std::size_t triangles = 0;
    bool simplified = false;  // it needed --simplify to fit the triangle cap
    bool overCap = false;     // refused: more triangles than the game uses even simplified
    int width = 0, height = 0;  // of the picture compared
    // What may explain a low IoU: the features the drawing uses ("mask",
    // "marker", "pattern", "filter", "clip", "hairline" for strokes under 3
    // units), and the share of the ground the level's grid of 1.5 units moves
    // on average (a quarter unit along its boundary, over its area).
    std::string uses;
    double gridShare = 0;
};

// size is the larger side the drawing is scaled to. A drawing over the
// triangle cap is built again simplified by up to simplify world units (then
// twice and four times that while it does not fit).
// rsvg-convert is run from PATH.
Comparison compareWithLibrsvg(const std::string& svgPath, double size = 1000, double simplify = 2);

}  // namespace svgcompare
