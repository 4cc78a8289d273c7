// Graphics by class name: only the nine kinds of a drawing are ever made.
#include "NQSketch/DocumentModel/VELM4Circle.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4Line.h"
#include "NQSketch/DocumentModel/VELM4LiveWindowBoxes.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"

namespace studio {

using platform::foundation::PropertyList;

// Matching is exact and case-sensitive, and a name that fits no branch gives null. A new kind
// needs its own branch here, or graphicWithPropertyListRepresentation() leaves its entries out of
// the drawing.
GraphicPtr VELM4Graphic::graphicOfClass(const QString& name)
{
    // Both spellings are accepted: "VELM4Line" loses its five-character prefix and "Line" passes
    // as it is, so either makes a VELM4Line.
    const QString n = name.startsWith(QLatin1String("VELM4")) ? name.mid(5) : name;
    if (n == QLatin1String("Rectangle"))
        return make<VELM4Rectangle>();
    if (n == QLatin1String("Circle"))
        return make<VELM4Circle>();
    if (n == QLatin1String("Line"))
        return make<VELM4Line>();
    if (n == QLatin1String("Image"))
        return make<VELM4Image>();
    if (n == QLatin1String("TextArea"))
        return make<VELM4TextArea>();
    if (n == QLatin1String("RawwaveWindow"))
        return make<VELM4RawwaveWindow>();
    if (n == QLatin1String("BargraphWindow"))
        return make<VELM4BargraphWindow>();
    if (n == QLatin1String("WaterFallWindow"))
        return make<VELM4WaterFallWindow>();
    if (n == QLatin1String("WaterFallBSWindow"))
        return make<VELM4WaterFallBSWindow>();
    return nullptr;
}

// A null result goes with at least one new line in leftOut, so a caller that passes a report can
// tell the user what is missing.
GraphicPtr VELM4Graphic::graphicWithPropertyListRepresentation(const PropertyList& plist, GraphicLoadReport* report)
{
    // Stands in when the caller passes no report, so the checks below can count leftOut either
    // way.
    GraphicLoadReport own;
    GraphicLoadReport& r = report ? *report : own;
    // An entry no reader makes a graphic of is named, not dropped unseen:
    // the next save would lose it.
    const auto* d = plist.dictionary();
    if (!d) {
        r.leftOut << QStringLiteral("an entry of the graphics list that is not a graphic");
        return nullptr;
    }
    const PropertyList* cls = plist.find("Class");
    if (!cls || !cls->text()) {
        r.leftOut << QStringLiteral("a graphic that names no class");
        return nullptr;
    }
    GraphicPtr g = graphicOfClass(QString::fromStdString(*cls->text()));
    if (!g) {
        r.leftOut << QStringLiteral("a graphic of a class no reader knows");
        return nullptr;
    }
    // The report may already hold entries from earlier graphics, so growth of the list is tested,
    // not whether it is empty.
    const qsizetype leftOutBefore = r.leftOut.size();
    g->loadPropertyListRepresentation(*d, &r);
    // The limits are asked only after a clean load, so one graphic is not named twice.
    if (r.leftOut.size() == leftOutBefore)
        if (const QString why = g->beyondDrawingLimits(); !why.isEmpty())
            r.leftOut << why;
    if (r.leftOut.size() != leftOutBefore)
        return nullptr;
    // Runs last, once the graphic is sure to be kept.
    g->keepWhatWasNotRead(*d, &r);
    return g;
}

} // namespace studio
