// Reader of XML property lists, on Qt's streaming XML reader (which leaves
// external entities alone and caps entity expansion).
#include "platform/foundation/PropertyListReaders.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace platform::foundation::detail {

namespace {

// Turns an XML property list into a value tree in one forward pass over the stream. document()
// finds the plist element and its single value, and value() converts the element the stream stands
// on, calling itself for members. On success value() leaves the stream at that element's end tag,
// which is what lets a container's loop go on to the next sibling or meet its own end. Members are
// parsed even when the budget will not keep them, because the stream has to move past them.
class XmlReader {
public:
    // fromRawData does not copy, so the bytes must outlive the reader.
    XmlReader(std::string_view bytes, PropertyListError* error, std::size_t maxTreeBytes)
        : xml_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))), error_(error),
          budget_(error, maxTreeBytes) {}

    std::optional<PropertyList> document()
    {
        if (!nextElement() || xml_.name() != QLatin1String("plist")) return fail("XML property list has no <plist>");
        if (!nextElement()) return fail("XML property list is empty");
        auto v = value(0);
        if (!v) return std::nullopt;
        // Nothing but the closing </plist> may follow.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return fail("XML property list holds more than one value");
        }
        // Once the value is complete, a file that merely ends before </plist> is accepted; other
        // XML errors are not.
        if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return fail(xml_.errorString().toStdString());
        return v;
    }

private:
    std::nullopt_t fail(const std::string& what)
    {
        // Only the first failure is recorded, with the line the stream has reached by then, which
        // may be below the element's start.
        if (error_ && !failed_) {
            const int line = static_cast<int>(xml_.lineNumber());
            *error_ = {line, "line " + std::to_string(line) + ": " + what, {}};
        }
        failed_ = true;
        return std::nullopt;
    }

    // Moves to the next start element; false at an end element, the end or an error.
    bool nextElement()
    {
        // Text and comments between elements are skipped. An XML error also ends the loop, so a
        // caller that takes false for the end of a container must check hasError().
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
            if (xml_.isEndElement()) return false;
        }
        return false;
    }

    std::optional<std::string> elementText()
    {
        // A child element inside a text is made an error here, so its content is not silently
        // dropped or merged.
        const QString t = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) {
            fail(xml_.errorString().toStdString());
            return std::nullopt;
        }
        return t.toStdString();
    }

    std::optional<PropertyList> value(int depth)
    {
        if (depth >= kPropertyListMaxDepth) return fail("nested deeper than 64 levels");
        // The name is a view into the reader, so the tests on it are made before the stream moves
        // on.
        const QStringView name = xml_.name();
        if (name == QLatin1String("dict")) {
            PropertyList::Dictionary dict;
            // Kept in a local because nested containers overwrite opened_. Opening before the
            // members are read charges the holder ahead of what it holds.
            const bool kept = budget_.open();
            while (nextElement()) {
                if (xml_.name() != QLatin1String("key")) return fail("XML property list has a value without a key");
                auto key = elementText();
                if (!key) return std::nullopt;
                // False here includes meeting </dict> directly after a key.
                if (!nextElement()) return fail("XML property list has a key without a value");
                auto v = value(depth + 1);
                if (!v) return std::nullopt;
                // opened_ matters only if the value is a container. A repeated key takes the later
                // value.
                if (budget_.takeEntry(*key, *v, opened_)) dict.insert_or_assign(std::move(*key), std::move(*v));
            }
            // Without this check a dictionary cut short by broken XML would pass for a complete
            // one.
            if (xml_.hasError()) return fail(xml_.errorString().toStdString());
            opened_ = kept;
            return PropertyList(std::move(dict));
        }
        if (name == QLatin1String("array")) {
            PropertyList::Array arr;
            const bool kept = budget_.open();
            while (nextElement()) {
                auto v = value(depth + 1);
                if (!v) return std::nullopt;
                if (budget_.takeElement(*v, opened_)) arr.push_back(std::move(*v));
            }
            if (xml_.hasError()) return fail(xml_.errorString().toStdString());
            opened_ = kept;
            return PropertyList(std::move(arr));
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool yes = name == QLatin1String("true");
            // The content is ignored, but reading it brings the stream to the end tag and refuses
            // child elements.
            if (!elementText()) return std::nullopt;
            return PropertyList(yes ? "1" : "0");
        }
        const bool isData = name == QLatin1String("data");
        const bool isReal = name == QLatin1String("real");
        const bool isDate = name == QLatin1String("date");
        if (!(isData || isReal || isDate || name == QLatin1String("string") || name == QLatin1String("integer")))
            return fail("XML property list has an unknown element <" + name.toString().toStdString() + ">");
        auto text = elementText();
        if (!text) return std::nullopt;
        if (isData) {
            // The strict decoding below rejects white space too, so the line breaks and
            // indentation usual in such data are taken out first.
            QByteArray b64;
            for (char c : *text)
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') b64.append(c);
            auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return fail("XML property list has data that is not base64");
            const auto* p = reinterpret_cast<const std::uint8_t*>(decoded.decoded.constData());
            return PropertyList(PropertyList::Data(p, p + decoded.decoded.size()));
        }
        if (isReal) {
            bool ok = false;
            const double v = QByteArray::fromStdString(*text).trimmed().toDouble(&ok);
            // A number goes through the same realText() as in the binary reader, so both syntaxes
            // give one spelling; text that does not parse is kept as it stands.
            return PropertyList(ok ? realText(v) : *text);
        }
        // Strings, integers and dates keep their text exactly as read, surrounding spaces
        // included.
        return PropertyList(std::move(*text));
    }

    QXmlStreamReader xml_;
    PropertyListError* error_;
    TreeBudget budget_;
    bool opened_ = true; // whether the container read last is kept
    bool failed_ = false;
};

} // namespace

std::optional<PropertyList> parseXmlPropertyList(std::string_view bytes, PropertyListError* error,
                                                 std::size_t maxTreeBytes)
{
    return XmlReader(bytes, error, maxTreeBytes).document();
}

} // namespace platform::foundation::detail
