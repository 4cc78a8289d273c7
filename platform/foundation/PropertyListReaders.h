// The XML and binary property-list readers behind parsePropertyList.
#pragma once

#include "platform/foundation/PropertyList.h"

namespace platform::foundation::detail {

std::optional<PropertyList> parseBinaryPropertyList(std::string_view bytes, PropertyListError* error);
std::optional<PropertyList> parseXmlPropertyList(std::string_view bytes, PropertyListError* error);

void appendUtf8(std::string& out, char32_t codePoint);

// Text of a number or date: the text syntax cannot tell these from texts.
std::string realText(double v);
std::string dateText(double secondsSince2001);

} // namespace platform::foundation::detail
