// The text form of a binary object stream ("object Name: TClass", one "Key = value"
// line per property, nested objects, "end"), as the run-time library's
// ObjectBinaryToText writes it: for looking into stored files.
#pragma once

#include <QtCore/QString>

namespace kx {

class TStream;

// From the stream's position: the "TPF0" signature and one object with its children.
// Raises EReadError on a stream that is not an object stream or ends early.
QString ObjectBinaryToText(TStream& Input);
// The same behind a resource header (the form the project files are stored in).
QString ObjectResourceToText(TStream& Input);

}  // namespace kx
