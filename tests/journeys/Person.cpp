/*
 * Works a running Qt program the way a person does: it looks for a named thing among the widgets
 * on the program's main thread, then sends pointer and key events for it through an X session from
 * the calling thread. The finders in the unnamed namespaces read widgets without a lock, so they
 * must run inside OnMain, mostly by way of WaitForSpot, which repeats a look until it succeeds or
 * its time is up. What comes back from the main thread is a global point, a size or a text, not a
 * widget pointer to be kept. Settle follows the input, so that the program has handled it before
 * the next look. A thing that cannot be found or done ends the journey with a TJourneyFailure, and
 * the program's own end with a TProgramEnded.
 */
#include "tests/journeys/Person.h"

#include "app/ui/KXRibbon.h"
#include "foundation/ApplicationEvents.h"

#include "tests/journeys/XSession.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QToolButton>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace kx::journey {

// The static inside the function is set up on first use, whichever thread asks first. OnMain polls
// the flag, so that it does not wait for a main thread that no longer takes calls.
std::atomic<bool>& ProgramEnded()
{
    static std::atomic<bool> ended{false};
    return ended;
}

QRect FrameOnScreen(const QWidget* Top)
{
    // The native window knows the frame the window manager put round it; a widget that has no
    // native window yet can only answer from its own geometry.
    const QWindow* h = Top->windowHandle();
    return h ? h->frameGeometry() : Top->frameGeometry();
}

QString VisibleText(const QString& Caption)
{
    QString s = Caption;
    // A doubled ampersand stands for a real one and is set aside before the single ones, the
    // shortcut marks, are removed: "Save && &Close" becomes "Save & Close".
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // Tags go only where Qt itself would take the text for rich text, so a caption like "a < b"
    // keeps its sign.
    if (s.contains(QLatin1Char('<')) && Qt::mightBeRichText(s)) s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return s.trimmed();
}

namespace {

// A label's text as a person names it: without a closing colon.
QString LabelName(const QString& Caption)
{
    QString s = VisibleText(Caption);
    while (s.endsWith(QLatin1Char(':'))) s.chop(1);
    return s.trimmed();
}

// The first comparison takes Wanted as written, which a plain ampersand needs: "Heat && Power" on
// the screen equals "Heat & Power" here, while LabelName would strip the ampersand from Wanted.
// The second lets a closing colon on either side pass. Case counts.
bool SameText(const QString& Shown, const QString& Wanted)
{
    return VisibleText(Shown) == Wanted || LabelName(Shown) == LabelName(Wanted);
}

// The windows a person can act on now: an open popup alone, else the modal window in
// front alone, else every visible window, the active one first.
QList<QWidget*> FrontWindows()
{
    if (QWidget* p = QApplication::activePopupWidget()) return {p};
    if (QWidget* m = QApplication::activeModalWidget()) return {m};
    QList<QWidget*> out;
    if (QWidget* a = QApplication::activeWindow()) out << a;
    // The active window is already in the list and must not come twice. A tooltip is a top-level
    // widget too; left in, its text could be taken for a thing to click.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !out.contains(w) && !(w->windowType() == Qt::ToolTip)) out << w;
    return out;
}

// Null while the program shows no window. Callers test for it, because a window may be closing or
// opening when they look.
QWidget* FrontWindow()
{
    const QList<QWidget*> w = FrontWindows();
    return w.isEmpty() ? nullptr : w.first();
}

// Whether a click at Local of W reaches W: W shown, its window on the screen (mapped:
// a dialog just shown may not be yet on a busy machine, and a click then falls on the
// window behind), the point inside it and no other widget over it.
bool Reachable(QWidget* W, QPoint Local)
{
    if (!W || !W->isVisible() || !W->rect().contains(Local)) return false;
    if (const QWindow* h = W->window()->windowHandle(); !h || !h->isExposed()) return false;
    const QPoint g = W->mapToGlobal(Local);
    // widgetAt gives the innermost widget, so a hit on a child of W still counts as W; a hit on a
    // sibling or on another window does not.
    QWidget* at = QApplication::widgetAt(g);
    return at && (at == W || W->isAncestorOf(at));
}

// Every widget of Root's tree that is shown, Root first.
QList<QWidget*> ShownWidgets(QWidget* Root)
{
    QList<QWidget*> out;
    if (!Root->isVisible()) return out;
    out << Root;
    // findChildren goes down the whole tree and into child windows, so a visible dialog whose
    // parent lies in Root's tree is listed as well.
    for (QWidget* c : Root->findChildren<QWidget*>())
        if (c->isVisible()) out << c;
    return out;
}

// Empty for other kinds of widget: what a field contains is read by FieldValue, and such a widget
// is found by its accessible name or its label instead.
QString WidgetText(QWidget* W)
{
    if (auto* b = qobject_cast<QAbstractButton*>(W)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(W)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(W)) return g->title();
    return {};
}

// The rows a view shows (a tree's expanded rows), up to a bound, with every column.
QList<QModelIndex> ViewIndexes(QAbstractItemView* V)
{
    QList<QModelIndex> out;
    QAbstractItemModel* m = V->model();
    if (!m) return out;
    const int cols = m->columnCount(V->rootIndex());
    if (auto* t = qobject_cast<QTreeView*>(V)) {
        // indexBelow steps through the rows as laid out, so children of a collapsed row are left
        // out. An empty model gives an invalid first index and the loop ends at once. Columns are
        // counted for each row's own parent, since levels of a tree may differ in them.
        QModelIndex i = m->index(0, 0, V->rootIndex());
        for (int n = 0; i.isValid() && n < 5000; ++n, i = t->indexBelow(i))
            for (int c = 0; c < m->columnCount(i.parent()); ++c) out << i.siblingAtColumn(c);
        return out;
    }
    // The bound keeps one look at a huge table short; a row beyond the first 5000 is therefore not
    // found by its text.
    const int rows = std::min(m->rowCount(V->rootIndex()), 5000);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) out << m->index(r, c, V->rootIndex());
    return out;
}

// The spot of Index in V: in its viewport, or the wheel's way to it.
struct TViewSpot {
    bool Visible = false;
    // On the cell itself when Visible is set, otherwise the middle of the viewport, where the
    // wheel has to be turned.
    QPoint Global;
    // Stays 0 when the cell is in view; ClickThing relies on that to tell a click from a turn of
    // the wheel.
    int WheelButton = 0;  // 4/5 up/down, 6/7 left/right
};

TViewSpot SpotInView(QAbstractItemView* V, const QModelIndex& I)
{
    TViewSpot s;
    QWidget* vp = V->viewport();
    const QRect r = V->visualRect(I);
    const QRect shown = r.intersected(vp->rect());
    // At least 6 pixels must show each way, or the whole cell if it is smaller: a row 20 pixels
    // high with 4 showing counts as out of view, and one 5 pixels high needs all 5. The spot is
    // the middle of the part that shows, so it lies inside the viewport even for a cell cut off at
    // the edge.
    if (!r.isEmpty() && shown.height() >= std::min(r.height(), 6) && shown.width() >= std::min(r.width(), 6)) {
        s.Visible = true;
        s.Global = vp->mapToGlobal(shown.center());
        return s;
    }
    // The wheel acts on what is under the pointer, hence the viewport's middle. Up and down are
    // tested before left and right: with a viewport 300 pixels high, a cell whose top is at 320
    // gives button 5 even if it is also too far to the side.
    s.Global = vp->mapToGlobal(vp->rect().center());
    if (r.bottom() < 0)
        s.WheelButton = 4;
    else if (r.top() >= vp->height())
        s.WheelButton = 5;
    else if (r.right() < 0)
        s.WheelButton = 6;
    else
        s.WheelButton = 7;
    return s;
}

// The texts the front window shows, to say what was there instead.
QString ShownTexts()
{
    QStringList texts;
    for (QWidget* top : FrontWindows()) {
        texts << QStringLiteral("[%1 \"%2\"]").arg(QString::fromLatin1(top->metaObject()->className()), top->windowTitle());
        for (QWidget* w : ShownWidgets(top)) {
            const QString t = VisibleText(WidgetText(w));
            if (!t.isEmpty()) texts << t;
            if (auto* tb = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < tb->count(); ++i) texts << QStringLiteral("tab ") + VisibleText(tb->tabText(i));
            if (auto* menu = qobject_cast<QMenu*>(w))
                for (QAction* a : menu->actions())
                    if (a->isVisible() && !a->isSeparator()) texts << QStringLiteral("menu ") + VisibleText(a->text());
        }
        // The bound is tested after each whole window, so the window in front is listed in full
        // and only those behind it can be dropped from the message.
        if (texts.size() > 120) break;
    }
    return texts.join(QStringLiteral(" | "));
}

// A hidden widget ends its branch. The walk follows children, child windows included, so a visible
// dialog with a parent appears under that parent and again as a window of its own in WindowTree.
void DumpWidget(QTextStream& out, QWidget* W, int Depth)
{
    if (!W->isVisible()) return;
    const QRect g(W->mapToGlobal(QPoint(0, 0)), W->size());
    out << QString(Depth * 2, QLatin1Char(' ')) << W->metaObject()->className();
    if (!W->objectName().isEmpty()) out << " #" << W->objectName();
    const QString t = VisibleText(WidgetText(W));
    if (!t.isEmpty()) out << " \"" << t << '"';
    if (auto* e = qobject_cast<QLineEdit*>(W)) out << " text=\"" << e->text() << '"';
    if (auto* c = qobject_cast<QComboBox*>(W)) out << " current=\"" << c->currentText() << '"';
    if (!W->accessibleName().isEmpty()) out << " name=\"" << W->accessibleName() << '"';
    if (W->isWindow()) out << " title=\"" << W->windowTitle() << '"';
    if (!W->isEnabled()) out << " disabled";
    out << " (" << g.x() << ',' << g.y() << ' ' << g.width() << 'x' << g.height() << ")\n";
    if (auto* v = qobject_cast<QAbstractItemView*>(W)) {
        QStringList rows;
        // ViewIndexes lists every column; the dump keeps the first column of at most 40 rows.
        for (const QModelIndex& i : ViewIndexes(v))
            if (i.column() == 0 && rows.size() < 40) rows << i.data().toString();
        out << QString(Depth * 2 + 2, QLatin1Char(' ')) << "rows: " << rows.join(QStringLiteral(" | ")) << '\n';
    }
    for (QObject* c : W->children())
        if (auto* w = qobject_cast<QWidget*>(c)) DumpWidget(out, w, Depth + 1);
}

// The field a label names: its buddy, else the nearest field right of it on its line,
// else the nearest one below it.
bool IsField(QWidget* W)
{
    return qobject_cast<QLineEdit*>(W) || qobject_cast<QAbstractSpinBox*>(W) || qobject_cast<QComboBox*>(W) ||
           qobject_cast<QTextEdit*>(W) || qobject_cast<QPlainTextEdit*>(W);
}

// Positions are compared in the coordinates of the label's window, so fields in other containers
// of the same window can be measured too. The pass to the right comes first, and the one below
// runs only if it found nothing; bestDist is then still at its start value.
QWidget* FieldOfLabel(QLabel* L)
{
    if (QWidget* b = L->buddy(); b && b->isVisible()) return b;
    QWidget* top = L->window();
    const QRect lr(L->mapTo(top, QPoint(0, 0)), L->size());
    QWidget* best = nullptr;
    int bestDist = 1 << 30;
    for (QWidget* w : ShownWidgets(top)) {
        // An editable combo box and a spin box have a line edit inside. It is skipped so that the
        // box itself is returned, which ClickField and FieldValue need in order to treat it as
        // what it is.
        if (!IsField(w) || (qobject_cast<QLineEdit*>(w) && IsField(w->parentWidget()))) continue;
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        const int cy = r.center().y();
        // The field's middle must lie on the label's line, give or take 6 pixels. For a label with
        // top 100, bottom 119 and right edge 80, that is a middle from 94 to 125 and a left edge
        // from 68 on, so a slight overlap of the two still counts.
        if (cy >= lr.top() - 6 && cy <= lr.bottom() + 6 && r.left() >= lr.right() - 12) {
            const int d = r.left() - lr.right();
            if (d < bestDist) bestDist = d, best = w;
        }
    }
    if (best) return best;
    for (QWidget* w : ShownWidgets(top)) {
        if (!IsField(w) || (qobject_cast<QLineEdit*>(w) && IsField(w->parentWidget()))) continue;
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        // For the same label the field below must start at 117 or lower, with its left edge less
        // than 40 pixels from the label's, which keeps fields of a neighbouring column out.
        if (r.top() >= lr.bottom() - 2 && std::abs(r.left() - lr.left()) < 40) {
            const int d = r.top() - lr.bottom();
            if (d < bestDist) bestDist = d, best = w;
        }
    }
    return best;
}

// The first match in tree order wins, going through the windows front to back. A label that leads
// to no field does not end the search, since a later widget may carry the same name.
QWidget* FindField(const QString& Label)
{
    for (QWidget* top : FrontWindows())
        for (QWidget* w : ShownWidgets(top)) {
            if (IsField(w) && LabelName(w->accessibleName()) == LabelName(Label)) return w;
            if (auto* l = qobject_cast<QLabel*>(w); l && SameText(l->text(), Label))
                if (QWidget* f = FieldOfLabel(l)) return f;
            // A group captioned Label around a single field names it.
            if (auto* g = qobject_cast<QGroupBox*>(w); g && SameText(g->title(), Label)) {
                QList<QWidget*> fields;
                // ShownWidgets lists the group itself first, hence the test against g. Line edits
                // inside a box are not counted, so a group around one spin box has one field; with
                // two fields the caption names neither.
                for (QWidget* c : ShownWidgets(g))
                    if (c != g && IsField(c) && !(qobject_cast<QLineEdit*>(c) && IsField(c->parentWidget()))) fields << c;
                if (fields.size() == 1) return fields.first();
            }
        }
    return nullptr;
}

QString FieldValue(QWidget* W)
{
    if (auto* c = qobject_cast<QComboBox*>(W)) {
        // A list of check boxes shows its ticked rows, joined.
        if (!W->inherits("kx::TCheckComboBox")) return c->currentText();
        // The ticks are kept in the items' check-state role, not in the current row. With the
        // first and third of A, B and C ticked the value is "A; C", and with none ticked it is
        // empty.
        QStringList ticked;
        for (int i = 0; i < c->count(); ++i)
            if (c->itemData(i, Qt::CheckStateRole).toInt() == Qt::Checked) ticked << c->itemText(i);
        return ticked.join(QStringLiteral("; "));
    }
    if (auto* e = qobject_cast<QLineEdit*>(W)) return e->text();
    // A spin box's text includes its prefix and suffix, so a journey compares with what is on the
    // screen and not with the bare number.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(W)) return s->text();
    if (auto* t = qobject_cast<QTextEdit*>(W)) return t->toPlainText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(W)) return p->toPlainText();
    return {};
}

// A view's cell: the row showing RowText (in any column) and the column headed Column
// (the header's display text); the view and the index.
bool FindCell(const QString& RowText, const QString& Column, QAbstractItemView*& View, QModelIndex& Index)
{
    // View and Index are set only when the result is true. A view without the column is passed
    // over, so two tables showing the same row text are told apart by their headings.
    for (QWidget* top : FrontWindows())
        for (QWidget* w : ShownWidgets(top)) {
            auto* v = qobject_cast<QAbstractItemView*>(w);
            if (!v || !v->model()) continue;
            QAbstractItemModel* m = v->model();
            int col = -1;
            // A header of several lines is named by its whole text or by its last line.
            for (int c = 0; c < m->columnCount(v->rootIndex()) && col < 0; ++c) {
                // A heading "Price\nEUR" is found as "Price EUR", because simplified turns the
                // line break into a space, and as "EUR", its last line. The first column that fits
                // is taken.
                const QString h = m->headerData(c, Qt::Horizontal).toString();
                if (SameText(h.simplified(), Column.simplified()) || SameText(h.section(QLatin1Char('\n'), -1), Column))
                    col = c;
            }
            if (col < 0) continue;
            // The wanted text may stand in any column; the index is then moved along the row to
            // the column asked for.
            for (const QModelIndex& i : ViewIndexes(v))
                if (SameText(i.data().toString(), RowText)) {
                    View = v;
                    Index = i.siblingAtColumn(col);
                    return true;
                }
        }
    return false;
}

}  // namespace

struct TPerson::TX {
    TXSession Session;
};

TPerson::TPerson(const QString& OutputDir) : FX(std::make_unique<TX>()), FOutputDir(OutputDir)
{
    // The directory has to exist before the first Screenshot writes into it.
    QDir().mkpath(FOutputDir);
    QString error;
    // A person without an open session cannot be made, so the other methods use the session
    // without asking whether it is open.
    if (!FX->Session.Open(qEnvironmentVariable("DISPLAY"), error)) throw TJourneyFailure(error.toStdString());
}

// Defaulted here and not in the class, because deleting the TX object needs its complete type.
TPerson::~TPerson() = default;

// Does not return. Callers count on that and go on after it as if the failed condition could not
// hold.
void TPerson::Fail(const QString& Message)
{
    throw TJourneyFailure(Message.toStdString());
}

// Must not be called on the program's main thread: the call is queued for that thread, which would
// then be waiting here for itself. TimeoutMs limits the wait for Body to begin, not the time Body
// may take.
void TPerson::OnMain(const std::function<void()>& Body, int TimeoutMs)
{
    // The body mostly captures the caller's locals by reference: a call the caller gave up
    // on must not run later against a stack that is gone, and a call that has begun must be
    // waited for, however long it takes.
    struct TState {
        std::mutex Lock;
        bool Begun = false;
        bool Abandoned = false;
        std::promise<void> Done;
        QString Error;
    };
    // Shared by both sides, because an abandoned call can still sit in the queue after this
    // function has thrown and its locals are gone.
    auto state = std::make_shared<TState>();
    std::future<void> done = state->Done.get_future();
    QMetaObject::invokeMethod(
        qApp,
        [Body, state] {
            {
                // Begun and Abandoned are decided under the same lock, so exactly one side wins:
                // either the body has begun and the caller waits for it, or the caller has given
                // up and the body is not run.
                std::lock_guard<std::mutex> g(state->Lock);
                if (state->Abandoned) return;
                state->Begun = true;
            }
            // An exception must not travel into Qt's event loop. Its text is stored before the
            // promise is fulfilled and read after the future is ready, so Error needs no lock of
            // its own.
            try {
                Body();
            } catch (const std::exception& e) {
                state->Error = QString::fromUtf8(e.what());
            }
            state->Done.set_value();
        },
        Qt::QueuedConnection);
    QElapsedTimer t;
    t.start();
    bool noted = false;
    // Waiting in slices of 100 ms lets the end of the program be noticed long before the time
    // limit.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (t.elapsed() <= TimeoutMs && !ProgramEnded()) continue;
        {
            std::lock_guard<std::mutex> g(state->Lock);
            if (!state->Begun) state->Abandoned = true;
        }
        // Read without the lock, since only this thread writes it. Not abandoned means that the
        // body is running with references to the caller's locals, so leaving now would pull the
        // stack from under it.
        if (!state->Abandoned) {
            if (!noted)
                std::fprintf(stderr, "a call on the program's thread has run for %lld s%s; waiting for its end\n",
                             static_cast<long long>(t.elapsed() / 1000), ProgramEnded() ? " and the program ends" : "");
            noted = true;
            continue;
        }
        // Asked before the timeout is reported, so that a program that has ended is not taken for
        // one that hangs.
        if (ProgramEnded()) throw TProgramEnded();
        Fail(QStringLiteral("the program did not answer for %1 s").arg(TimeoutMs / 1000));
    }
    if (!state->Error.isEmpty()) Fail(state->Error);
}

// The session is synced first, so that the X server has the input. Each empty call returns only
// once the main thread has come round to it; the second round gives work posted during the first a
// turn before the caller looks again.
void TPerson::Settle()
{
    FX->Session.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    OnMain([] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    OnMain([] {});
}

// The time is tested only after a failed look, so Find runs at least once, and it starts with a
// fresh spot each time. Find runs on the main thread and may touch widgets. Callers that want a
// text or a view position store it in their own variables and ignore the spot.
TSpot TPerson::WaitForSpot(const QString& What, const std::function<bool(TSpot&)>& Find, int TimeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        TSpot s;
        bool found = false;
        QString shown;
        OnMain([&] {
            found = Find(s);
            // Taken in the same call as the failed look, so the message shows the very state in
            // which the thing was missing.
            if (!found) shown = ShownTexts();
        });
        if (found) return s;
        if (t.elapsed() > TimeoutMs) Fail(QStringLiteral("cannot see %1; the screen shows: %2").arg(What, shown));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The pointer arrives and the program settles before the press, so what reacts to hovering has
// done so. Between two clicks there is only a short pause, with the second press about 75 ms after
// the first, because a Settle there could stretch the gap beyond a double click. Buttons 4 to 7
// are turns of the wheel.
void TPerson::SendClick(QPoint Global, int Clicks, int Button)
{
    FX->Session.MovePointer(Global.x(), Global.y());
    Settle();
    for (int i = 0; i < Clicks; ++i) {
        FX->Session.Button(Button, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        FX->Session.Button(Button, false);
        if (i + 1 < Clicks) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    Settle();
}

void TPerson::DragFrontWindow(QPoint Offset)
{
    const TFramePlace place = SettledFrontFrame();
    if (place.Frame.isNull()) Fail(QStringLiteral("no window to drag"));
    const QPoint title = place.TitleSpot();
    FX->Session.MovePointer(title.x(), title.y());
    Settle();
    FX->Session.Button(1, true);
    // In steps, so the window manager follows the pointer.
    for (int i = 1; i <= 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Multiplying before dividing makes the last step land exactly: an offset of 25 gives 2 at
        // the first step, 5 at the second and 25 at the tenth.
        FX->Session.MovePointer(title.x() + Offset.x() * i / 10, title.y() + Offset.y() * i / 10);
        FX->Session.Sync();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    FX->Session.Button(1, false);
    Settle();
}

// Both points are global. Unlike DragFrontWindow this looks for nothing, so the caller must know
// that From is on the thing to be dragged.
void TPerson::Drag(QPoint From, QPoint To)
{
    FX->Session.MovePointer(From.x(), From.y());
    Settle();
    FX->Session.Button(1, true);
    for (int i = 1; i <= 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        FX->Session.MovePointer(From.x() + (To.x() - From.x()) * i / 10, From.y() + (To.y() - From.y()) * i / 10);
        FX->Session.Sync();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    FX->Session.Button(1, false);
    Settle();
}

void TPerson::MaximiseFrontWindow()
{
    const TFramePlace place = SettledFrontFrame();
    const int width = place.Inner.width();
    if (place.Frame.isNull() || width == 0) Fail(QStringLiteral("no window to maximise"));
    SendClick(place.TitleSpot(), 2, 1);
    QElapsedTimer t;
    t.start();
    int now = width;
    // Success is a change of width, so the width before the double click must come from a frame
    // that has settled; a window still being laid out would pass for one that has maximised.
    while (t.elapsed() < 5000 && now == width) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        OnMain([&] {
            if (QWidget* w = FrontWindow()) now = w->width();
        });
    }
    if (now == width) Fail(QStringLiteral("the window did not maximise"));
    Settle();
}

// Returns the size the window has reached, which need not be the old size plus Dx and Dy: the
// window manager and the window's own limits have a say, and any change counts as success.
QSize TPerson::ResizeFrontWindowBy(int Dx, int Dy)
{
    QSize before;
    OnMain([&] {
        if (QWidget* w = FrontWindow()) before = w->size();
    });
    if (before.isEmpty()) Fail(QStringLiteral("no window to resize"));
    QSize now = before;
    // A hand that misses the grip tries again: on a busy machine the window manager may
    // still be placing the window when the first press comes.
    for (int attempt = 0; attempt < 2 && now == before; ++attempt) {
        // Looked up anew for each attempt, as the window may have been moved since the last one.
        const TFramePlace place = SettledFrontFrame();
        if (place.Frame.isNull()) Fail(QStringLiteral("the window to resize is not on the screen"));
        // The window manager's grip: the frame's outermost corner pixels.
        const QPoint corner = place.Frame.bottomRight() - QPoint(1, 1);
        FX->Session.MovePointer(corner.x(), corner.y());
        Settle();
        FX->Session.Button(1, true);
        Settle();
        // In steps, as a hand moves: the window manager follows the motion.
        const int steps = 10;
        // With Dx 50 the pointer goes 5 pixels further at each of the ten steps and ends exactly
        // at the wanted offset.
        for (int i = 1; i <= steps; ++i) {
            FX->Session.MovePointer(corner.x() + Dx * i / steps, corner.y() + Dy * i / steps);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        Settle();
        FX->Session.Button(1, false);
        Settle();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && now == before) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            OnMain([&] {
                if (QWidget* w = FrontWindow()) now = w->size();
            });
        }
    }
    if (now == before) Fail(QStringLiteral("the window did not take the drag of its corner"));
    // The window manager's last configure may still be on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The size seen in the loop may be one passed through during the drag, so it is read once more
    // after the pause.
    OnMain([&] {
        if (QWidget* w = FrontWindow()) now = w->size();
    });
    return now;
}

// Waits without a verdict: if the window has not settled after 5 seconds, this returns all the
// same.
void TPerson::WaitForFrontWindowPlaced() { (void)SettledFrontFrame(); }

TPerson::TFramePlace TPerson::SettledFrontFrame()
{
    // Once the window is on the screen with the manager's frame and has stopped moving
    // (it is placed after it maps): a press meant for the grip or the title bar would
    // otherwise land inside the window.
    QElapsedTimer t;
    t.start();
    TFramePlace last;
    int same = 0;
    while (t.elapsed() < 5000) {
        TFramePlace now;
        OnMain([&] {
            QWidget* w = FrontWindow();
            const QWindow* h = w ? w->windowHandle() : nullptr;
            if (h && h->isExposed()) {
                now.Frame = FrameOnScreen(w);
                now.Inner = h->geometry();
            }
        });
        // Counts looks that equal the one before, so 2 means three equal readings in a row, about
        // 200 ms without movement. A null frame, from a window not yet exposed, sets the count
        // back.
        same = (!now.Frame.isNull() && now.Frame == last.Frame && now.Inner == last.Inner) ? same + 1 : 0;
        // Frame and inner area differ only once the window manager's frame is on. A window that
        // gets none therefore uses up the whole 5 seconds and comes back by way of last; with no
        // window exposed, last has a null Frame, which the callers test for.
        if (now.Frame != now.Inner && same >= 2) return now;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A window without a frame of the manager's: its own edges.
    return last;
}

void TPerson::ClickAt(QPoint Global, int Clicks, int Button)
{
    SendClick(Global, Clicks, Button);
}

namespace {

// The spot of a visible thing of text Text: a button, tab, label, group caption, menu
// item, or a widget of that accessible name.
bool FindTextSpotOf(const QString& Text, TSpot& S, bool Buttons)
{
    for (QWidget* top : FrontWindows())
        for (QWidget* w : ShownWidgets(top)) {
            if (auto* tb = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < tb->count(); ++i)
                    if (tb->isTabVisible(i) && SameText(tb->tabText(i), Text)) {
                        const QPoint c = tb->tabRect(i).center();
                        // A tab scrolled out of its bar or covered by something is not taken; the
                        // search goes on for another thing of that text.
                        if (Reachable(tb, c)) {
                            S = {tb->mapToGlobal(c), QStringLiteral("tab ") + Text};
                            return true;
                        }
                    }
                continue;
            }
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                for (QAction* a : menu->actions())
                    if (a->isVisible() && SameText(a->text(), Text)) {
                        const QPoint c = menu->actionGeometry(a).center();
                        S = {menu->mapToGlobal(c), QStringLiteral("menu item ") + Text};
                        return true;
                    }
                continue;
            }
            if (auto* bar = qobject_cast<QMenuBar*>(w)) {
                for (QAction* a : bar->actions())
                    if (a->isVisible() && SameText(a->text(), Text)) {
                        S = {bar->mapToGlobal(bar->actionGeometry(a).center()), QStringLiteral("menu ") + Text};
                        return true;
                    }
                continue;
            }
            // Buttons first: a group of the ribbon is captioned like its button.
            if (Buttons != (qobject_cast<QAbstractButton*>(w) != nullptr)) continue;
            const QString t = WidgetText(w);
            // A widget with a text is tried by that text and then by its accessible name, so a
            // button showing only an icon can be clicked by name.
            const bool named = !t.isEmpty() ? SameText(t, Text) : LabelName(w->accessibleName()) == LabelName(Text);
            if (!named && LabelName(w->accessibleName()) != LabelName(Text)) continue;
            QPoint c = w->rect().center();
            if (qobject_cast<QGroupBox*>(w)) c = QPoint(24, 8);  // its caption (a checkable one's box)
            // A box's or a round button's mark: a wide button takes no click beside its text.
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) c = QPoint(8, w->height() / 2);
            // A covered match is passed over as well, so a second widget with the same text can
            // still be found.
            if (Reachable(w, c)) {
                S = {w->mapToGlobal(c), Text};
                return true;
            }
        }
    return false;
}

bool FindTextSpot(const QString& Text, TSpot& S)
{
    // Two full passes, so a button in any front window wins over a label or caption of the same
    // text, even one that comes earlier in the tree.
    return FindTextSpotOf(Text, S, true) || FindTextSpotOf(Text, S, false);
}

}  // namespace

namespace {

// Declared ahead because ClickThing falls back on rows; the definition comes further down.
bool FindRow(const QString& Text, TViewSpot& VS);

}  // namespace

// The main window's status row, which a long operation shows after its first second.
static bool StatusRowShown()
{
    // All top-level windows are looked at, not just those in front, as a popup or dialog may be
    // covering the window that shows the status.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* row = top->findChild<QWidget*>(QStringLiteral("panStatus")); row && row->isVisible()) return true;
        // The trading window's scheduled run shows no status row of its own: its status
        // bar names the run, and the window takes clicks meanwhile.
        for (auto* bar : top->findChildren<QStatusBar*>())
            for (auto* l : bar->findChildren<QLabel*>())
                if (l->isVisible() && l->text() == QLatin1String("Updating calculation")) return true;
    }
    return false;
}

// The drop-down of a collapsed ribbon group (in a shown window) that holds a shown
// command of that text: where a person finds a command the ribbon had no room for.
static bool FindCollapsedGroupOf(const QString& Text, QPoint& DropDown)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (auto* r : top->findChildren<kx::TKXRibbon*>()) {
            if (!r->isVisible()) continue;
            // Only the active tab's groups are searched, as a person would have to change tabs to
            // reach the others.
            for (kx::TKXRibbonGroup* g : r->Groups(r->ActiveTabCaption())) {
                if (!g->isVisible() || g->Size() != kx::TRibbonGroupSize::DropDown) continue;
                // isHidden is true only for an item hidden on its own account. isVisible would be
                // false for every item here, because the collapsed group that holds them is not
                // showing them.
                for (QWidget* w : g->Items())
                    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->isHidden() && SameText(b->text(), Text)) {
                        DropDown = g->DropDownButton()->mapToGlobal(g->DropDownButton()->rect().center());
                        return true;
                    }
            }
        }
    }
    return false;
}

// A click of Clicks with Button on the thing of text Text, or on a row of that text
// (scrolled into view with the wheel, as a person scrolls).
static void ClickThing(TPerson& P, const QString& Text, int Clicks, int Button,
                       const std::function<void(QPoint, int, int)>& Send)
{
    QElapsedTimer t;
    t.start();
    // Only turns of the wheel are counted. The waiting branches leave the count alone and are
    // bounded by the clock, which runs from the start of the whole call.
    for (int wheel = 0; wheel < 200;) {
        bool ok = false, disabled = false;
        TSpot found;
        TViewSpot vs;
        QString shown;
        QPoint dropDown;
        bool busy = false;
        P.OnMain([&] {
            // A short operation of the program is still running (its status row has not
            // shown yet): a person waits for it to end before the next click.
            if (kx::InsideWaitingCode() && !StatusRowShown()) {
                // Nothing is looked up while busy. Once a status row shows, the look goes ahead,
                // and commands greyed out in the meantime are waited for further down.
                busy = true;
                return;
            }
            if (FindTextSpot(Text, found)) {
                // The widget under the spot is asked, so a thing inside a disabled container
                // counts as disabled too. Rows are not tested this way.
                QWidget* w = QApplication::widgetAt(found.Global);
                disabled = w && !w->isEnabled();
                ok = true;
            } else if (FindRow(Text, vs)) {
                found.Global = vs.Global;
                ok = true;
            } else if (!FindCollapsedGroupOf(Text, dropDown)) {
                shown = ShownTexts();
            }
        });
        if (busy) {
            if (t.elapsed() > 30000) P.Fail(QStringLiteral("the program stays busy before \"%1\"").arg(Text));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // The drop-down is set only when neither a text nor a row was found, and only a single
        // left click takes this way; a double or right click goes on waiting for the thing itself.
        if (!dropDown.isNull() && Clicks == 1 && Button == 1) {
            // The command's row in its group's drop-down.
            Send(dropDown, 1, 1);
            P.ClickPopupRow(Text);
            return;
        }
        // Greyed out while the program finishes what it does (the commands wait while a
        // status is shown): a person waits a moment for it.
        if (ok && disabled) {
            if (t.elapsed() > 10000) P.Fail(QStringLiteral("\"%1\" is disabled").arg(Text));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // The wheel button is 0 for a thing found by its text, where vs was not touched, and for a
        // row already in view. Otherwise the spot is the viewport's middle, which gets one turn of
        // the wheel before everything is looked up again.
        if (ok && vs.WheelButton == 0) return Send(found.Global, Clicks, Button);
        if (ok) {
            Send(found.Global, 1, vs.WheelButton);
            ++wheel;
            continue;
        }
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("cannot see \"%1\"; the screen shows: %2").arg(Text, shown));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    P.Fail(QStringLiteral("\"%1\" does not scroll into view").arg(Text));
}

void TPerson::Click(const QString& Text)
{
    ClickThing(*this, Text, 1, 1, [this](QPoint g, int c, int b) { SendClick(g, c, b); });
}

void TPerson::DoubleClick(const QString& Text)
{
    ClickThing(*this, Text, 2, 1, [this](QPoint g, int c, int b) { SendClick(g, c, b); });
}

// Button 3 is the right one in X's numbering.
void TPerson::RightClick(const QString& Text)
{
    ClickThing(*this, Text, 1, 3, [this](QPoint g, int c, int b) { SendClick(g, c, b); });
}

// Takes a menu's item or a row of a list such as a combo box's. WaitForSpot also covers the time
// until the popup opens, so this can follow at once on the click that opens it.
void TPerson::ClickPopupRow(const QString& Text)
{
    for (int wheel = 0; wheel < 200; ++wheel) {
        TViewSpot vs;
        bool inMenu = false;
        const TSpot s = WaitForSpot(QStringLiteral("the popup row \"%1\"").arg(Text), [&](TSpot& S) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) return false;
            if (auto* menu = qobject_cast<QMenu*>(popup)) {
                for (QAction* a : menu->actions())
                    if (a->isVisible() && SameText(a->text(), Text)) {
                        S = {menu->mapToGlobal(menu->actionGeometry(a).center()), Text};
                        // vs stays as it was for a menu, with Visible false and no wheel button,
                        // so this flag is what sends the click.
                        inMenu = true;
                        return true;
                    }
                return false;
            }
            for (auto* v : popup->findChildren<QAbstractItemView*>())
                for (const QModelIndex& i : ViewIndexes(v))
                    if (SameText(i.data().toString(), Text)) {
                        vs = SpotInView(v, i);
                        S = {vs.Global, Text};
                        return true;
                    }
            return false;
        });
        if (inMenu || vs.Visible) {
            SendClick(s.Global, 1, 1);
            return;
        }
        FX->Session.MovePointer(s.Global.x(), s.Global.y());
        SendClick(s.Global, 1, vs.WheelButton);
    }
    Fail(QStringLiteral("the popup row \"%1\" does not scroll into view").arg(Text));
}

namespace {

// True also for a row out of view: VS then says which way to turn the wheel. Any column may hold
// the text, and the first match in the first view wins.
bool FindRow(const QString& Text, TViewSpot& VS)
{
    for (QWidget* top : FrontWindows())
        for (QWidget* w : ShownWidgets(top))
            if (auto* v = qobject_cast<QAbstractItemView*>(w))
                for (const QModelIndex& i : ViewIndexes(v))
                    if (SameText(i.data().toString(), Text)) {
                        VS = SpotInView(v, i);
                        return true;
                    }
    return false;
}

}  // namespace

// One turn of the wheel at a time, with the row looked up again after each, since its place
// changes and a model may load more rows as it scrolls.
void TPerson::ClickRowWith(const QString& Text, int Clicks, int Button)
{
    for (int wheel = 0; wheel < 200; ++wheel) {
        TViewSpot vs;
        WaitForSpot(QStringLiteral("the row \"%1\"").arg(Text), [&](TSpot&) { return FindRow(Text, vs); });
        if (vs.Visible) return SendClick(vs.Global, Clicks, Button);
        SendClick(vs.Global, 1, vs.WheelButton);
    }
    Fail(QStringLiteral("the row \"%1\" does not scroll into view").arg(Text));
}

void TPerson::ClickRow(const QString& Text)
{
    ClickRowWith(Text, 1, 1);
}

void TPerson::DoubleClickRow(const QString& Text)
{
    ClickRowWith(Text, 2, 1);
}

void TPerson::RightClickRow(const QString& Text)
{
    ClickRowWith(Text, 1, 3);
}

void TPerson::ClickCell(const QString& RowText, const QString& Column)
{
    // The limit covers turns up or down and sideways together, as a cell may be out of view both
    // ways.
    for (int wheel = 0; wheel < 400; ++wheel) {
        TViewSpot vs;
        WaitForSpot(QStringLiteral("the cell of row \"%1\", column \"%2\"").arg(RowText, Column), [&](TSpot&) {
            QAbstractItemView* v = nullptr;
            QModelIndex i;
            if (!FindCell(RowText, Column, v, i)) return false;
            vs = SpotInView(v, i);
            return true;
        });
        if (vs.Visible) return SendClick(vs.Global, 1, 1);
        SendClick(vs.Global, 1, vs.WheelButton);
    }
    Fail(QStringLiteral("the cell \"%1\"/\"%2\" does not scroll into view").arg(RowText, Column));
}

// The single click scrolls the cell into view and settles. The place is then looked up again,
// because the view may have moved on taking the click, and this second look waits for the cell but
// does not scroll.
void TPerson::DoubleClickCell(const QString& RowText, const QString& Column)
{
    ClickCell(RowText, Column);
    TViewSpot vs;
    WaitForSpot(QStringLiteral("the cell of row \"%1\", column \"%2\"").arg(RowText, Column), [&](TSpot&) {
        QAbstractItemView* v = nullptr;
        QModelIndex i;
        if (!FindCell(RowText, Column, v, i)) return false;
        vs = SpotInView(v, i);
        return vs.Visible;
    });
    SendClick(vs.Global, 2, 1);
}

// The cell has to exist but need not be in view, so no scrolling is done. An empty cell gives an
// empty text and not a failure.
QString TPerson::CellText(const QString& RowText, const QString& Column)
{
    QString text;
    WaitForSpot(QStringLiteral("the cell of row \"%1\", column \"%2\"").arg(RowText, Column), [&](TSpot&) {
        QAbstractItemView* v = nullptr;
        QModelIndex i;
        if (!FindCell(RowText, Column, v, i)) return false;
        text = i.data().toString();
        return true;
    });
    return text;
}

void TPerson::ClickField(const QString& Label)
{
    const TSpot s = WaitForSpot(QStringLiteral("the field \"%1\"").arg(Label), [&](TSpot& S) {
        QWidget* f = FindField(Label);
        if (!f) return false;
        // A combo box opens where its arrow is; text fields take the click in their text.
        QPoint c = f->rect().center();
        if (qobject_cast<QComboBox*>(f)) c = QPoint(f->width() - 8, f->height() / 2);
        // A field still covered, say by a popup that is closing, is tried again until it is free
        // or the time is up.
        if (!Reachable(f, c)) return false;
        S = {f->mapToGlobal(c), Label};
        return true;
    });
    SendClick(s.Global, 1, 1);
}

// Whether the text field shows Text with keys left out: a key can be lost on a loaded
// machine (a completer's popup taking the keyboard as it opens). A field that changes
// what is typed (a mask, a validator, a suffix) does not count.
static bool KeysLost(const QString& Shown, const QString& Text)
{
    if (Shown.size() >= Text.size()) return false;
    // Each character shown must be found in Text after the one before it. For "12.5" a field
    // showing "1.5" has lost a key, while "1,5" has not, because the comma was never typed. An
    // empty field counts as lost.
    qsizetype at = 0;
    for (const QChar c : Shown) {
        at = Text.indexOf(c, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

void TPerson::TypeInto(const QString& Label, const QString& Text)
{
    ClickField(Label);
    // Selecting everything first makes the typed text replace the old content instead of joining
    // it.
    Press(QStringLiteral("Ctrl+A"));
    Type(Text);
    // As a person who sees the typo: select it and type again.
    for (int again = 0; again < 2; ++again) {
        bool lost = false;
        OnMain([&] {
            // FindField returns a spin box or a combo box as itself, so the cast gives null for
            // those and their content is left as typed.
            if (auto* e = qobject_cast<QLineEdit*>(FindField(Label))) lost = KeysLost(e->text(), Text);
        });
        if (!lost) return;
        Press(QStringLiteral("Ctrl+A"));
        Type(Text);
    }
}

// For a field that opens a list on a click; the row is then waited for in the popup.
void TPerson::Choose(const QString& Label, const QString& Row)
{
    ClickField(Label);
    ClickPopupRow(Row);
}

QString TPerson::FieldText(const QString& Label)
{
    QString text;
    WaitForSpot(QStringLiteral("the field \"%1\"").arg(Label), [&](TSpot&) {
        QWidget* f = FindField(Label);
        // Success depends on the field being there and not on its content, so an empty field
        // returns an empty text at once.
        if (f) text = FieldValue(f);
        return f != nullptr;
    });
    return text;
}

// Does not wait: with no popup open the result is empty. A menu gives all its visible items, a
// list only the rows now in view.
QStringList TPerson::PopupRows()
{
    QStringList rows;
    OnMain([&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator()) rows << VisibleText(a->text());
            return;
        }
        for (auto* v : popup->findChildren<QAbstractItemView*>())
            for (const QModelIndex& i : ViewIndexes(v))
                if (SpotInView(v, i).Visible) rows << i.data().toString();
    });
    return rows;
}

bool TPerson::IsTicked(const QString& Text)
{
    bool ticked = false;
    WaitForSpot(QStringLiteral("the check box \"%1\"").arg(Text), [&](TSpot&) {
        for (QWidget* top : FrontWindows())
            for (QWidget* w : ShownWidgets(top)) {
                if (auto* c = qobject_cast<QCheckBox*>(w); c && SameText(c->text(), Text)) {
                    ticked = c->isChecked();
                    return true;
                }
                if (auto* r = qobject_cast<QRadioButton*>(w); r && SameText(r->text(), Text)) {
                    ticked = r->isChecked();
                    return true;
                }
                // A group box counts only if it has a box to tick; a plain one with the same
                // caption is passed over.
                if (auto* g = qobject_cast<QGroupBox*>(w); g && g->isCheckable() && SameText(g->title(), Text)) {
                    ticked = g->isChecked();
                    return true;
                }
            }
        return false;
    });
    return ticked;
}

void TPerson::SendKey(unsigned long Sym, bool Shift)
{
    const uint32_t shift = TXSession::KeySymOf(QStringLiteral("Shift_L"));
    // Shift is held around both the press and the release of the key, so the symbol is the same
    // for each.
    if (Shift) FX->Session.Key(shift, true);
    if (!FX->Session.Key(uint32_t(Sym), true)) Fail(QStringLiteral("the keyboard has no key for symbol %1").arg(Sym));
    FX->Session.Key(uint32_t(Sym), false);
    if (Shift) FX->Session.Key(shift, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
}

void TPerson::Type(const QString& Text)
{
    for (const QChar ch : Text) {
        // For Latin-1 characters the X key symbol equals the Unicode value: "é" is 0xE9 in both.
        // Anything outside the range, such as "€" or a line break, fails here; Press sends Enter.
        const uint32_t sym = ch.unicode();
        if (sym < 0x20 || sym > 0xff) Fail(QStringLiteral("cannot type \"%1\"").arg(ch));
        SendKey(sym, FX->Session.NeedsShift(sym));
    }
    Settle();
}

void TPerson::Press(const QString& Keys)
{
    // Turns the names a person uses into X's names for the keys. A name not listed, such as "Tab"
    // or "F5", is passed on as it is.
    static const QHash<QString, QString> names = {
        {"Enter", "Return"},     {"Esc", "Escape"},     {"Ctrl", "Control_L"},  {"Shift", "Shift_L"},
        {"Alt", "Alt_L"},        {"Backspace", "BackSpace"}, {"PageUp", "Prior"}, {"PageDown", "Next"},
        {"Space", "space"},
    };
    QList<uint32_t> syms;
    for (const QString& part : Keys.split(QLatin1Char('+'))) {
        QString name = names.value(part, part);
        // A capital letter names the shifted symbol in X. Lower case makes "Ctrl+A" press Control
        // and the letter, without Shift.
        if (name.size() == 1) name = name.toLower();
        const uint32_t sym = TXSession::KeySymOf(name);
        if (!sym) Fail(QStringLiteral("no key named \"%1\"").arg(part));
        syms << sym;
    }
    // Pressed in the order written and released in reverse: for "Ctrl+Shift+S" Control goes down
    // first and comes up last, so the letter is struck while both are held.
    for (uint32_t s : syms)
        if (!FX->Session.Key(s, true)) Fail(QStringLiteral("the keyboard has no key \"%1\"").arg(Keys));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    for (auto it = syms.rbegin(); it != syms.rend(); ++it) FX->Session.Key(*it, false);
    Settle();
}

void TPerson::WaitForWindow(const QString& Title, int TimeoutMs)
{
    WaitForSpot(QStringLiteral("a window titled \"%1\" in front").arg(Title), [&](TSpot&) {
        QWidget* w = FrontWindow();
        // A part of the title is enough, so a title that also carries a file name or a mark still
        // matches.
        return w && w->isVisible() && w->windowTitle().contains(Title);
    }, TimeoutMs);
    Settle();
}

QString TPerson::FrontWindowTitle()
{
    QString title;
    OnMain([&] {
        if (QWidget* w = FrontWindow()) title = w->windowTitle();
    });
    return title;
}

QStringList TPerson::StackedWindowTitles()
{
    FX->Session.Sync();
    const std::vector<uint64_t> stack = FX->Session.StackedClients();
    QStringList titles;
    OnMain([&] {
        for (const uint64_t id : stack)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->internalWinId() == WId(id)) titles << top->windowTitle();
    });
    return titles;
}

bool TPerson::Sees(const QString& Text)
{
    bool seen = false;
    OnMain([&] {
        TSpot s;
        TViewSpot vs;
        // One look, without waiting or scrolling, so it can also be used to check that something
        // is absent. A row of that text outside the viewport does not count as seen.
        seen = FindTextSpot(Text, s) || (FindRow(Text, vs) && vs.Visible);
    });
    return seen;
}

// Only waits and never turns the wheel: a row that stays out of view runs into the timeout.
void TPerson::WaitToSee(const QString& Text, int TimeoutMs)
{
    WaitForSpot(QStringLiteral("\"%1\"").arg(Text), [&](TSpot& S) {
        TViewSpot vs;
        return FindTextSpot(Text, S) || (FindRow(Text, vs) && vs.Visible);
    }, TimeoutMs);
}

// Labels only, in the order of the widget tree; the texts of buttons and the contents of fields
// are not included.
QString TPerson::FrontWindowText()
{
    QStringList texts;
    OnMain([&] {
        QWidget* w = FrontWindow();
        if (!w) return;
        for (QWidget* c : ShownWidgets(w))
            if (auto* l = qobject_cast<QLabel*>(c); l && !l->text().isEmpty()) texts << VisibleText(l->text());
    });
    return texts.join(QLatin1Char('\n'));
}

QString TPerson::Screenshot(const QString& Name)
{
    const QString file = FOutputDir + QLatin1Char('/') + Name + QStringLiteral(".png");
    // The X server must have handled the requests sent so far before the screen is read. The shot
    // is of the whole screen, and a second one of the same Name goes to the same file.
    FX->Session.Sync();
    FX->Session.GrabScreen().save(file);
    return file;
}

QString TPerson::WindowTree()
{
    QString tree;
    OnMain([&] {
        QTextStream out(&tree);
        // Every visible top-level window is dumped, including those behind a modal dialog that
        // FrontWindows leaves out.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) DumpWidget(out, w, 0);
    }, 10000);
    return tree;
}

}  // namespace kx::journey
