// Reading persistent objects from XML: an XML command file's input element names
// the streamed properties of its target object; the reader writes the values into
// the object by name (plain values, "." decimals, nested objects, collections,
// string lists and single-precision arrays). There is no writer.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

class QDomElement;

namespace kx {

class TPersistent;

// An element that names no streamed property of its object.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};
// Text that is not well-formed XML.
class EXmlParseError : public Exception {
public:
    using Exception::Exception;
};

// Parses XmlText and reads its document element into Obj. With RootName given and a
// document element of another name the operation ends silently (EAbort). Floats
// always use "." as decimal mark; the user's format settings are left alone.
void LoadObjectFromXmlText(const QString& XmlText, TPersistent& Obj, const QString& RootName);
// The recursive step: each child element of Node sets the property of its name.
void ReadObjectFromXmlNode(const QDomElement& Node, TPersistent& Obj);

}  // namespace kx
