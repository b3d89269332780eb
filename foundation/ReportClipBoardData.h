// The program's plain-text table: committed lines plus one line under
// construction, built cell by cell with a chosen delimiter, for the clipboard
// or a delimited text file.
#pragma once

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace kx {

class TReportClipBoardData {
public:
    TReportClipBoardData() = default;
    virtual ~TReportClipBoardData() = default;

    // The cell delimiter; character 0 until the owner sets it (report windows
    // use a tab or the list separator, the event log ";").
    QChar delim = QChar(0);

    int LinesCount() const { return static_cast<int>(fSL.size()); }
    const QStringList& Lines() const { return fSL; }
    const QString& CurrentLine() const { return fCurLine; }

    // Removes the committed lines; the line under construction stays.
    void Clear() { fSL.clear(); }
    // A copy of the lines, the line under construction and the delimiter.
    std::unique_ptr<TReportClipBoardData> Clone() const;

    // Commits line unchanged; cells added but not committed are dropped.
    void AddLine(const QString& line);
    void AddToCurrentLine(const QString& txt) { fCurLine += txt; }
    // count times two blanks (an indentation, no tab characters).
    void AddTabsToCurrentLine(int count);
    // The cell followed by the delimiter.
    void AddCell(const QString& cell);
    // The number in the general format (15 significant digits, the global
    // decimal separator) followed by the delimiter.
    void AddCell(double cell);
    void AddEmptyCells(int count);
    void CommitLine();
    // The line under construction becomes line with every tab replaced by the
    // delimiter; it is committed and stays in the line under construction.
    void CommitStrToCells(const QString& line);

    // Removes the global thousands separator from every tab-separated part of a
    // committed line that is a grouped number in the global format settings
    // ("1.234.567,5" with "." and ","); dates, decimals and texts stay as they
    // are. Parts are joined again with the delimiter.
    void RemoveThousandseparators();
    // Removes the thousands separators, then puts every committed line followed
    // by CR LF on the clipboard.
    void CopyToClipBoard();
    // Writes the committed lines (thousands separators removed, tabs replaced by
    // a non-tab delimiter) to FN in the system's 8-bit encoding with CR LF line
    // ends. Problems are reported (see ReportFileProblem), never raised.
    void CopytoTextFile(const QString& FN);

    // The thousands-separator rule for one cell.
    static QString RemoveThousandSeparatorsFromCell(const QString& cell);

protected:
    // A file problem of CopytoTextFile: by default a message box with an OK
    // button through the dialog facade (in an unattended run, where the facade
    // refuses, a test-log line).
    virtual void ReportFileProblem(const QString& text);

private:
    QString fCurLine;
    QStringList fSL;
};

// The clipboard as the core reaches it: the windows layer installs a hook
// that sets the system clipboard's text. Without one the text is kept in
// memory (HeadlessClipboardText), so batch runs and tests need no display.
using TSetClipboardTextFunc = std::function<void(const QString& text)>;
void SetClipboardTextHook(TSetClipboardTextFunc hook);
bool ClipboardTextHookInstalled();
void SetClipboardText(const QString& text);
QString HeadlessClipboardText();

}  // namespace kx
