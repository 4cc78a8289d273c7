// A note keeps what no reader reads: any bytes that give a note's dictionary
// give back each graphic the reader made exactly as its entry held it, the
// same again after a second trip through the text, and the records no reader
// knows as they were; a change that replaces a value it kept names it.
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "platform/foundation/PropertyList.h"

#include <QByteArray>
#include <QColor>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace studio;
    using platform::foundation::PropertyList;
    static const bool quiet = [] {
        std::freopen("/dev/null", "w", stdout); // the reader reports left-out graphics
        return true;
    }();
    (void)quiet;
    auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!dict)
        return 0;
    const PropertyList whole = *dict;
    const PropertyList::Dictionary unread = VELM4DrawDocument::takeUnreadRecords(*dict);
    // Every key goes one way or the other, its value untouched.
    if (unread.size() + dict->dictionary()->size() != whole.dictionary()->size())
        std::abort();
    for (const auto& [key, value] : unread)
        if (!whole.find(key) || !(*whole.find(key) == value) || dict->find(key))
            std::abort();
    const PropertyList* list = whole.find("VELM4graphicsList");
    if (!list || !list->array())
        return 0;
    for (const PropertyList& entry : *list->array()) {
        GraphicLoadReport report;
        GraphicPtr g = VELM4Graphic::graphicWithPropertyListRepresentation(entry, &report);
        if (!g)
            continue;
        QStringList lost;
        const PropertyList stored(g->storedRepresentation(&lost));
        if (!lost.isEmpty() || !(stored == entry)) {
            std::fprintf(stderr, "read:\n%s\nsaved:\n%s\n", platform::foundation::propertyListText(entry).c_str(),
                         platform::foundation::propertyListText(stored).c_str());
            std::abort();
        }
        // Through the text and back: the same tree again.
        const auto again = platform::foundation::parsePropertyList(platform::foundation::propertyListText(stored));
        if (!again)
            std::abort();
        GraphicPtr h = VELM4Graphic::graphicWithPropertyListRepresentation(*again);
        if (!h || !(PropertyList(h->storedRepresentation()) == entry))
            std::abort();
        // A new colour replaces the colour kept, if one was: it is named.
        const PropertyList* colour = entry.find("FillColor");
        const PropertyList::Dictionary written = g->propertyListRepresentation();
        const auto w = written.find("FillColor");
        const bool keptColour = colour && (w == written.end() || !(w->second == *colour));
        g->setFillColor(g->fillColor() == QColor(1, 2, 3) ? QColor(3, 2, 1) : QColor(1, 2, 3));
        lost.clear();
        g->storedRepresentation(&lost);
        if (keptColour && std::none_of(lost.begin(), lost.end(), [](const QString& l) {
                return l.startsWith(QStringLiteral("FillColor = "));
            }))
            std::abort();
    }
    return 0;
}
