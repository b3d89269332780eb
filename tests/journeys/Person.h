// A person at the program's screen: finds what is shown by its visible text or its
// accessible name and acts on it with the X server's own input events (XTest), so each
// click and key reaches the program as a real user's does: through the window manager,
// the window under the pointer, popups and grabs. The person runs on a thread of its own
// while the program's main thread runs the program exactly as its executable does; it
// only looks at the widgets (on the main thread), never sets them.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace kx::journey {

// What a journey step could not do: the message says what the person looked for and
// what the screen showed instead.
class TJourneyFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program ended while the person still looked at it.
class TProgramEnded : public TJourneyFailure {
public:
    TProgramEnded() : TJourneyFailure("the program ended") {}
};

// Where a person would click: a point in global screen coordinates and what is there.
struct TSpot {
    QPoint Global;
    QString What;
};

class TPerson {
public:
    // OutputDir receives the screenshots and, on a failure, the window tree.
    explicit TPerson(const QString& OutputDir);
    ~TPerson();
    TPerson(const TPerson&) = delete;
    TPerson& operator=(const TPerson&) = delete;

    // --- Looking (what a person reads off the screen) ---
    // Waits until a visible window whose title contains Title is in front of the others
    // (the active one, or the modal or popup one).
    void WaitForWindow(const QString& Title, int TimeoutMs = 30000);
    // The title of the window in front (modal, popup or active).
    QString FrontWindowTitle();
    // Whether a visible text (button, label, tab, menu row, list row) is on the screen.
    bool Sees(const QString& Text);
    // Waits until Text is on the screen.
    void WaitToSee(const QString& Text, int TimeoutMs = 30000);
    // The whole text of the message box (or other dialog) in front: its labels joined.
    QString FrontWindowText();
    // The text shown in the field labelled Label (line edit, spin box, combo box).
    QString FieldText(const QString& Label);
    // The texts of the rows of the open popup list (combo box, check-combo, menu).
    QStringList PopupRows();
    // The text of a grid cell: the row that shows RowText, the column headed Column.
    QString CellText(const QString& RowText, const QString& Column);
    // The titles of the program's shown windows as the window manager stacks them, the
    // topmost last.
    QStringList StackedWindowTitles();
    // Whether the check box (or radio button) with that text is ticked.
    bool IsTicked(const QString& Text);

    // --- Acting ---
    // A click on the visible thing of that text in the front window: a button, tool
    // button, check box, radio button, tab, group caption or label; else a row of a list
    // or tree.
    void Click(const QString& Text);
    void DoubleClick(const QString& Text);
    void RightClick(const QString& Text);
    // A row of the open popup: a menu's item or a combo box's list row.
    void ClickPopupRow(const QString& Text);
    // A row of a tree or list view in the front window, shown as Text.
    void ClickRow(const QString& Text);
    void DoubleClickRow(const QString& Text);
    void RightClickRow(const QString& Text);
    // The grid cell in the row that shows RowText and the column headed Column.
    void ClickCell(const QString& RowText, const QString& Column);
    void DoubleClickCell(const QString& RowText, const QString& Column);
    // The field labelled Label (its buddy, else the nearest field right of the label or
    // below it, else a widget of that accessible name).
    void ClickField(const QString& Label);
    // Clicks the field, selects its text and types Text over it (no Enter).
    void TypeInto(const QString& Label, const QString& Text);
    // Opens the combo box labelled Label and clicks its row Row.
    void Choose(const QString& Label, const QString& Row);
    // Keys typed where the focus is.
    void Type(const QString& Text);
    // One key or chord: "Enter", "Tab", "Escape", "Ctrl+A", "Alt+F4", "F5", "Down", ...
    void Press(const QString& Keys);
    // Waits until the front window is on the screen and has stopped moving (a window may
    // be placed after it maps; a click meant for it would land beside it).
    void WaitForFrontWindowPlaced();
    // The front window maximised as a person does it: a double click on its title bar.
    void MaximiseFrontWindow();
    // The front window resized as a person does it: its frame's bottom right corner
    // dragged by (Dx, Dy) with the left button. Gives the window's new size.
    QSize ResizeFrontWindowBy(int Dx, int Dy);
    // A click at a global point (for drawings: diagram symbols and charts).
    void ClickAt(QPoint Global, int Clicks = 1, int Button = 1);
    // The front window dragged by its title bar by Offset (moved aside as a person does).
    void DragFrontWindow(QPoint Offset);
    // Presses the left button at From, moves in steps to To and releases it (global).
    void Drag(QPoint From, QPoint To);

    // --- Records ---
    // The whole screen as Name.png in the output folder; gives the file's path.
    QString Screenshot(const QString& Name);
    // Every visible window's widget tree with class, name, text and geometry.
    QString WindowTree();

    // Stops the journey with a failure that says Message.
    [[noreturn]] void Fail(const QString& Message);

    // Runs Body on the program's main thread and gives its result; a failure when the
    // program does not answer within TimeoutMs (it is busy or hangs).
    void OnMain(const std::function<void()>& Body, int TimeoutMs = 60000);

    // Lets the program take in what was sent: the X server's queue flushed and the main
    // thread's events processed twice.
    void Settle();

    const QString& OutputDir() const { return FOutputDir; }

private:
    // Where the front window lies on the screen, its frame and its client area.
    struct TFramePlace {
        QRect Frame, Inner;
        // A spot on the title bar, right of its middle (clear of the title's buttons).
        QPoint TitleSpot() const
        {
            return {Frame.center().x() + Frame.width() / 4, (Frame.top() + Inner.top()) / 2};
        }
    };
    // The front window's place once it is shown and placed; null where no window is on
    // the screen.
    TFramePlace SettledFrontFrame();
    struct TX;
    // The spot of Text, found on the main thread by Find, waited for up to TimeoutMs.
    TSpot WaitForSpot(const QString& What, const std::function<bool(TSpot&)>& Find, int TimeoutMs = 10000);
    void SendClick(QPoint Global, int Clicks, int Button);
    // A row of a view, scrolled into view with the wheel first where it is not in sight.
    void ClickRowWith(const QString& Text, int Clicks, int Button);
    void SendKey(unsigned long KeySym, bool Shift);
    std::unique_ptr<TX> FX;
    QString FOutputDir;
};

// The text a person reads on a caption: without its "&" mnemonic marks.
QString VisibleText(const QString& Caption);

// Where the window manager has put the frame of the top-level widget Top on the screen.
// A widget's own frame geometry is brought up to date only at its next move and may
// still lack the frame the manager added; the platform window asks for it.
QRect FrameOnScreen(const QWidget* Top);

}  // namespace kx::journey
