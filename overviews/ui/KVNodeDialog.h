// The modal data dialog of a node while the node's data-entry window is not part of the
// program: captioned as the data dialog captions a node, it shows the node with what
// lies below it in its category's group overview, with OK and Cancel. It changes
// nothing of the item; OK hands no new name back.
#pragma once

#include <QtCore/QString>

class QDialog;

namespace kx {

class TKVSubData;

// The dialog's caption for a node: its name (with " (Modified)" when its calculation
// data changed), the category's node text for a node at the top, or with the "Debug"
// switch the name or node text, " - " and the item's unique id.
QString NodeDialogCaption(TKVSubData& SD);

// Shows the dialog modally (over the main window); true after OK, with EnteredName
// emptied.
bool RunNodeDialog(TKVSubData* SD, QString& EnteredName);

}  // namespace kx
