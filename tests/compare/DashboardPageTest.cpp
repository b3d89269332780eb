// The dashboard page in a real Qt WebEngine, fed as the report feeds it (the page's
// fixture export for three alternatives) and worked with real mouse and key events on
// the view: a module dragged into another section, a layout file chosen through the
// page's file input, the named layouts, the pinned key figures and a Sankey module.
#ifdef KX_HAVE_WEBENGINE
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <memory>

#include "compare/ui/ExportDashboardFrm.h"
#include "tests/compare/WebHostFixture.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::Eval;
using test::EvalUntil;

// Both modules stand side by side in s1 (x 0 and x 6, each 6 wide), and s2 is empty but linked.
// Its group differs from the modules in each setting the drag test reads: daily against monthly,
// max against sum, alternative 1 against null. A setting that is not taken over on a move
// therefore shows up.
const char kTwoSections[] = R"({"version":1,"alternative":0,"linkZoom":true,"named":{},"kpis":[],
  "sections":[{"id":"s1","title":"Heat","collapsed":false},
              {"id":"s2","title":"Days","collapsed":false,"linked":true,
               "group":{"period":"daily","statistic":"max","alternative":1,"h":4}}],
  "modules":[
   {"id":"m1","section":"s1","title":"Boiler","source":"energy","chart":"bar","period":"monthly","statistic":"sum",
    "columns":["Boiler · Output · Heat"],"formulas":[],"compare":[],"alternative":null,"x":0,"y":0,"w":6,"h":4},
   {"id":"m2","section":"s1","title":"Town","source":"energy","chart":"line","period":"monthly","statistic":"sum",
    "columns":["Town · Demand · Heat"],"formulas":[],"compare":[],"alternative":null,"x":6,"y":0,"w":6,"h":4}]})";

// Start brings the page up; the mouse and key helpers post events to the view, and Eval reads the
// result back out of the page. What the page saves gathers in FSaved. A test that checks a save
// notes FSaved.size() before the action and passes it to SavedAfter, because an older save would
// otherwise pass for the new one.
class DashboardPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Chromium refuses to run as root with its sandbox on, so this comes before anything that
        // could start the engine.
        test::SwitchOffSandboxAsRoot();
        QString why;
        if (!TWebApplicationForm::WebViewAvailable(&why)) GTEST_SKIP() << why.toStdString();
    }
    // The host goes first, while the other members still exist: its OnMessage writes to FSaved,
    // which as the last declared member would otherwise be destroyed before it.
    void TearDown() override { FHost.reset(); }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void Start(const QString& Layout)
    {
        QFile f(QDir(test::DataDir()).filePath(QStringLiteral("../../compare/WebElements/test/fixtures/plant.csv")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(f.readAll());
        QJsonArray alternatives;
        // All three alternatives carry the same figures, so only name and index tell them apart.
        // The names start with different letters, which lets a list entry be picked by one key: L
        // gives "Larger store", index 2.
        for (const char* name : {"Reference", "Heat pump", "Larger store"})
            alternatives.append(
                QJsonObject{{"name", QString::fromLatin1(name)}, {"energy", csv}, {"economy", QString()}});
        FHost = std::make_unique<TWebApplicationForm>(QStringLiteral("report-dashboard/index.html"));
        FHost->SetUserDataFolder(test::NewTempFolder(QStringLiteral("dash")));
        // Handed over by address; FTexts is declared before FHost and so outlives it.
        FHost->SetTranslations(&FTexts);
        // Set before the page is attached, so that an early save is not missed. Other subjects are
        // dropped, and the layout is kept as the raw JSON text.
        FHost->OnMessage = [this](TWebApplicationForm*, const QString& Subject, const QString& Data) {
            if (Subject == QLatin1String("dashboard-layout-save")) FSaved.append(Data);
        };
        FHost->resize(1400, 1000);
        FHost->SendMessage(
            QStringLiteral("dashboard-data"),
            QString::fromUtf8(
                QJsonDocument(QJsonObject{{"alternatives", alternatives}}).toJson(QJsonDocument::Compact)));
        FHost->SendMessage(QStringLiteral("dashboard-layout"), TDashboardReportForm::LayoutPayload(Layout));
        FHost->AttachTo(nullptr);
        // The expression yields false until the data is in, which reads as 0, and after that the
        // number of layouts applied. Waiting for exactly 1 means that both messages above have
        // taken effect.
        const QVariant ready = EvalUntil(
            *FHost,
            QStringLiteral("document.body.dataset.state === 'data' && +(document.body.dataset.layoutCount || 0)"),
            [](const QVariant& V) { return V.toInt() == 1; });
        ASSERT_EQ(ready.toInt(), 1);
        QTest::qWait(300);
    }

    // The web view does not handle mouse and key events itself; the child widget it names as its
    // focus proxy does. Events sent to the view would not reach the page.
    QWidget* Input() const { return qobject_cast<QWebEngineView*>(FHost->Browser())->focusProxy(); }

    // The middle of the first element the selector finds, in the view's pixels (null
    // when there is none or it is not shown).
    QPoint At(const QString& Selector, double Fx = 0.5, double Fy = 0.5)
    {
        // An element outside the visible part is scrolled in first, since the rectangle is
        // relative to the viewport and a point beyond it could not be clicked. A point holds only
        // until the page scrolls again. The rectangle travels as JSON text; a missing element
        // gives an empty string.
        const QString script = QStringLiteral(
                                   "(() => { const e = document.querySelector(%1); if (!e) return '';"
                                   " e.scrollIntoView({block: 'nearest'}); const r = e.getBoundingClientRect(); return "
                                   "JSON.stringify(r); })()")
                                   .arg(Quoted(Selector));
        const QJsonObject r = QJsonDocument::fromJson(Eval(*FHost, script).toString().toUtf8()).object();
        // An empty string parses to an empty object, whose width reads as 0, so a missing element
        // and one that is not displayed both end here with a null point.
        if (r.value(QStringLiteral("width")).toDouble() <= 0) return {};
        // Fx and Fy are shares of the element's size: left 100, width 200 and Fx 0.3 give x 160.
        return QPoint(
            int(r.value(QStringLiteral("left")).toDouble() + r.value(QStringLiteral("width")).toDouble() * Fx),
            int(r.value(QStringLiteral("top")).toDouble() + r.value(QStringLiteral("height")).toDouble() * Fy));
    }
    void Click(const QString& Selector)
    {
        // Typed keys and scripts reach the page by different roads: what the keys bring
        // up may come a moment after the script that looks for it.
        QPoint p = At(Selector);
        // Up to 100 tries 100 ms apart, so about 10 s before the test fails. At is asked anew each
        // time, as the element may appear or move in between.
        for (int i = 0; i < 100 && p.isNull(); ++i) {
            QTest::qWait(100);
            p = At(Selector);
        }
        ASSERT_FALSE(p.isNull()) << "nothing shown at " << Selector.toStdString();
        // The pointer arrives before the button goes down, so that the page sees the hover first.
        QTest::mouseMove(Input(), p);
        QTest::mouseClick(Input(), Qt::LeftButton, {}, p);
        QTest::qWait(150);
    }
    // Adds to what the field already holds, at the place where the click puts the caret; nothing
    // is cleared. With "%" in the field, typing " points" gives "% points".
    void Type(const QString& Selector, const QString& Text)
    {
        Click(Selector);
        QTest::keyClicks(Input(), Text);
        QTest::qWait(100);
    }
    // Pressed at From, moved in small steps and released at To, as a hand does.
    void Drag(QPoint From, QPoint To)
    {
        QTest::mouseMove(Input(), From);
        QTest::mousePress(Input(), Qt::LeftButton, {}, From);
        QTest::qWait(50);
        // Multiplying before dividing keeps the rounding from adding up: over 60 pixels the steps
        // land on 2, 5, 7 and so on, and step 25 is exactly To. Dividing first would give 2 a step
        // and end at 50.
        for (int i = 1; i <= 25; ++i) {
            QTest::mouseMove(Input(), From + (To - From) * i / 25);
            QTest::qWait(30);
        }
        // The pointer rests on the target before the release, so the page can deal with the last
        // move first.
        QTest::qWait(100);
        QTest::mouseRelease(Input(), Qt::LeftButton, {}, To);
        QTest::qWait(400);
    }
    // A missing element and an empty one both give an empty string. Text of hidden elements is
    // returned too.
    QString Text(const QString& Selector)
    {
        return Eval(*FHost, QStringLiteral("document.querySelector(%1)?.textContent ?? ''").arg(Quoted(Selector)))
            .toString();
    }
    // The text once it reads Expected (what input brings up may lag the script), else
    // the text after 10 s.
    QString TextOnce(const QString& Selector, const QString& Expected)
    {
        (void)QTest::qWaitFor([&] { return Text(Selector) == Expected; }, 10000);
        return Text(Selector);
    }
    // Counts hidden elements as well, unless the selector excludes them with :not([hidden]).
    int Count(const QString& Selector)
    {
        return Eval(*FHost, QStringLiteral("document.querySelectorAll(%1).length").arg(Quoted(Selector))).toInt();
    }
    // The layout the page saved last (waits for one more save than Before).
    QJsonObject SavedAfter(qsizetype Before)
    {
        (void)QTest::qWaitFor([&] { return FSaved.size() > Before; }, 10000);
        // The newest save is taken, even when several came in. After a timeout this is an older
        // save, or an empty object when there was none, and the caller's expectations have to
        // catch it.
        return FSaved.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(FSaved.last().toUtf8()).object();
    }
    // Gives an empty object when no module has the id, so values read from it fall back to their
    // defaults.
    static QJsonObject Module(const QJsonObject& Layout, const char* Id)
    {
        for (const QJsonValue& m : Layout.value(QStringLiteral("modules")).toArray())
            if (m[QStringLiteral("id")].toString() == QLatin1String(Id)) return m.toObject();
        return {};
    }
    static QString Quoted(const QString& S)
    {
        // A one-element array is written as JSON and its brackets are cut off: a"b becomes
        // ["a\"b"] and then "a\"b". The result is a complete script string literal, quotes
        // included, so scripts insert it without adding their own.
        return QString::fromUtf8(QJsonDocument(QJsonArray{S}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }
    // Answers the next dialog of type D (the file chooser of a file input, a script's
    // prompt) with Answer once it shows; one the answer leaves open is cancelled, so that
    // a failing answer fails the test instead of hanging it.
    template <typename D>
    void AnswerNextDialog(std::function<void(D*)> Answer)
    {
        // Call this before the click that opens the dialog. A modal dialog runs its own event
        // loop, in which the timer still fires, while the test's code waits. As a child of the
        // host the timer also goes away when no dialog ever shows.
        auto* timer = new QTimer(FHost.get());
        // Shared, because the timer's function runs after this one has returned.
        auto answered = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, Answer, answered] {
            D* d = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<D*>(w); shown && shown->isVisible()) d = shown;
            // Reached only on a tick after the answer, so the dialog has had about 50 ms to close
            // by itself.
            if (d && *answered) static_cast<QDialog*>(d)->reject();
            // The flag is set before Answer runs: sending keys or closing the dialog may process
            // events, and a tick in between would answer a second time.
            if (d && !*answered) {
                *answered = true;
                Answer(d);
                return;
            }
            // The first tick after the answer ends the watch. The timer is inside its own signal
            // here, so it is deleted later rather than at once.
            if (*answered) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(50);
    }
    // The file chosen in the chooser that a real click on the page's import input opens.
    void ImportThroughTheFileInput(const QString& File)
    {
        AnswerNextDialog<QFileDialog>([File](QFileDialog* D) {
            // This is the object name of the name field in Qt's own file dialog. If there is no
            // such field nothing is typed, and the next tick cancels the dialog.
            auto* name = D->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name) {
                name->setText(File);
                QTest::keyClick(name, Qt::Key_Return);
            }
        });
        Click(QStringLiteral("#layout-import"));
    }

    TWebTranslations FTexts = TDashboardReportForm::DashboardTranslations();
    std::unique_ptr<TWebApplicationForm> FHost;
    // Every layout the page has saved since the start, in order of arrival. Entries are only
    // added, so the size serves as a mark in time.
    QStringList FSaved;
};

TEST_F(DashboardPage, AModuleDraggedIntoALinkedSectionMovesThereAndTakesItsSettings)
{
    Start(QString::fromUtf8(kTwoSections));
    EXPECT_EQ(Text(QStringLiteral("[data-section-id=s1] .section-count")), QStringLiteral("2 modules"));
    EXPECT_EQ(Text(QStringLiteral("[data-section-id=s2] .section-count")), QStringLiteral("0 modules"));
    const QPoint from = At(QStringLiteral("[data-module-id=m1] .module-title"), 0.3);
    // Straight down, past the other module of its section, into the empty one below.
    QPoint to = At(QStringLiteral("[data-section-id=s2] .grid-stack"), 0.5, 0.3);
    // Only the height comes from the target section; keeping x makes the path vertical.
    to.setX(from.x());
    ASSERT_FALSE(from.isNull());
    ASSERT_FALSE(to.isNull());
    const qsizetype before = FSaved.size();
    Drag(from, to);
    (void)QTest::qWaitFor([&] { return Count(QStringLiteral("[data-section-id=s2] [data-module-id=m1]")) == 1; }, 5000);
    EXPECT_EQ(Count(QStringLiteral("[data-section-id=s2] [data-module-id=m1]")), 1);
    EXPECT_EQ(Count(QStringLiteral("[data-section-id=s1] [data-module-id=m2]")), 1);
    EXPECT_EQ(Text(QStringLiteral("[data-section-id=s1] .section-count")), QStringLiteral("1 module"));
    QTest::qWait(300);
    const QJsonObject saved = SavedAfter(before);
    const QJsonObject m1 = Module(saved, "m1");
    EXPECT_EQ(m1.value(QStringLiteral("section")).toString(), QStringLiteral("s2"));
    EXPECT_EQ(m1.value(QStringLiteral("period")).toString(), QStringLiteral("daily"));
    EXPECT_EQ(m1.value(QStringLiteral("statistic")).toString(), QStringLiteral("max"));
    // The default of -1 keeps a null or missing alternative apart from index 0, the first one.
    EXPECT_EQ(m1.value(QStringLiteral("alternative")).toInt(-1), 1);
    // The module left behind keeps its own settings: the group of s2 applies to what is moved in,
    // not to its former neighbour.
    EXPECT_EQ(Module(saved, "m2").value(QStringLiteral("section")).toString(), QStringLiteral("s1"));
    EXPECT_EQ(Module(saved, "m2").value(QStringLiteral("period")).toString(), QStringLiteral("monthly"));
}

TEST_F(DashboardPage, ASectionsGroupSettingsGoToAllItsModules)
{
    Start(QString::fromUtf8(kTwoSections));
    Click(QStringLiteral("[data-section-id=s1] .sec-group"));
    EXPECT_EQ(Text(QStringLiteral("#grp-apply")), QStringLiteral("Apply to all 2 modules"));
    // Weekly averages of the third alternative, double height, not linked: each list
    // chosen by its first letter.
    for (const auto& [id, key] :
         {std::pair{"grp-period", "W"}, {"grp-stat", "A"}, {"grp-alt", "L"}, {"grp-height", "D"}}) {
        // Focused by script, since a click would open the list's popup. The key then selects in
        // the closed list.
        Eval(*FHost, QStringLiteral("document.getElementById('%1').focus()").arg(QLatin1String(id)));
        QTest::keyClicks(Input(), QLatin1String(key));
        QTest::qWait(300);
    }
    const qsizetype before = FSaved.size();
    Click(QStringLiteral("#grp-apply"));
    const QJsonObject saved = SavedAfter(before);
    for (const char* id : {"m1", "m2"}) {
        const QJsonObject m = Module(saved, id);
        EXPECT_EQ(m.value(QStringLiteral("period")).toString(), QStringLiteral("weekly")) << id;
        EXPECT_EQ(m.value(QStringLiteral("statistic")).toString(), QStringLiteral("avg")) << id;
        EXPECT_EQ(m.value(QStringLiteral("alternative")).toInt(-1), 2) << id;
        // Double height: both modules start at 4.
        EXPECT_EQ(m.value(QStringLiteral("h")).toInt(), 8) << id;
    }
    const QJsonObject s1 = saved.value(QStringLiteral("sections")).toArray().at(0).toObject();
    // A section saved without the key also reads as false here.
    EXPECT_FALSE(s1.value(QStringLiteral("linked")).toBool());
    EXPECT_EQ(Count(QStringLiteral("[data-section-id=s1] .sec-linked:not([hidden])")), 0);
    EXPECT_EQ(Count(QStringLiteral("[data-section-id=s2] .sec-linked:not([hidden])")), 1);
    // The one module of a section: the button says so.
    Click(QStringLiteral("#add"));
    Click(QStringLiteral("#add-section"));
    // The section just added is the last one and has no modules, hence the 0 in the label.
    Click(QStringLiteral(".section:last-child .sec-group"));
    EXPECT_EQ(Text(QStringLiteral("#grp-apply")), QStringLiteral("Apply to all 0 modules"));
    Click(QStringLiteral("#grp-cancel"));
}

TEST_F(DashboardPage, ALayoutFileChosenThroughTheFileInputReplacesTheLayoutOrSaysWhyNot)
{
    Start(QString::fromUtf8(kTwoSections));
    const QString dir = test::NewTempFolder(QStringLiteral("import"));
    // Returns the full path. The file is closed when f goes out of scope, so its content is on
    // disk before the page reads it.
    const auto write = [&](const char* Name, const QByteArray& Text) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
        return f.fileName();
    };
    // The module leaves out position, size, period and statistic, so the import has to cope
    // without them.
    const QJsonObject one{
        {"version", 1},
        {"sections", QJsonArray{QJsonObject{{"id", "s9"}, {"title", "Imported"}}}},
        {"modules", QJsonArray{QJsonObject{{"id", "m9"},
                                           {"section", "s9"},
                                           {"title", "From the file"},
                                           {"source", "energy"},
                                           {"chart", "sankey"},
                                           {"columns", QJsonArray{}}}}},
        {"kpis", QJsonArray{QJsonObject{
                     {"id", "k9"}, {"kind", "metric"}, {"source", "energy"}, {"column", "Town · Demand · Heat"}}}}};
    const QJsonObject exported{{"kind", "kalorimax-dashboard-layout"}, {"layout", one}};
    Click(QStringLiteral("#manage"));
    // Text that does not parse gets one message; JSON that parses but is no layout, whether an
    // object without modules or a plain array, gets the other.
    const std::pair<QString, QString> refused[] = {
        {write("broken.json", "{\"modules\": [1, 2"),
         QStringLiteral("Could not read file \u2014 make sure it is a valid JSON layout export.")},
        {write("other.json", "{\"rows\": [], \"name\": \"a table\"}"),
         QStringLiteral("This file does not look like a layout export.")},
        {write("array.json", "[1, 2, 3]"), QStringLiteral("This file does not look like a layout export.")},
    };
    for (const auto& [file, message] : refused) {
        // Cleared by hand because two files in a row give the same message. Without this the wait
        // below would end at once on the old text.
        Eval(*FHost, QStringLiteral("document.getElementById('layout-state').textContent = ''"));
        ImportThroughTheFileInput(file);
        (void)QTest::qWaitFor([&] { return !Text(QStringLiteral("#layout-state")).isEmpty(); }, 10000);
        EXPECT_EQ(Text(QStringLiteral("#layout-state")), message) << file.toStdString();
        // Nothing of the layout is lost.
        EXPECT_EQ(Count(QStringLiteral("#workspace .grid-stack-item")), 2) << file.toStdString();
    }
    const qsizetype before = FSaved.size();
    ImportThroughTheFileInput(write("export.json", QJsonDocument(exported).toJson()));
    (void)QTest::qWaitFor([&] { return Text(QStringLiteral("#layout-state")) == QLatin1String("Layout imported"); },
                          10000);
    EXPECT_EQ(Text(QStringLiteral("#layout-state")), QStringLiteral("Layout imported"));
    // One module instead of two: the import replaces the layout and does not add to it.
    EXPECT_EQ(Count(QStringLiteral("#workspace .grid-stack-item")), 1);
    // The module names no columns, yet the Sankey chart must draw its nodes.
    EXPECT_EQ(Count(QStringLiteral("[data-module-id=m9] svg.flows .node")) > 0, true);
    EXPECT_EQ(Count(QStringLiteral("#kpi-grid [data-kpi-id=k9]")), 1);
    const QJsonObject saved = SavedAfter(before);
    EXPECT_EQ(Module(saved, "m9").value(QStringLiteral("title")).toString(), QStringLiteral("From the file"));
}

TEST_F(DashboardPage, NamedLayoutsAreSavedUsedRenamedAndDeleted)
{
    Start(QString::fromUtf8(kTwoSections));
    Click(QStringLiteral("#manage"));
    EXPECT_EQ(Text(QStringLiteral("#layouts-list")), QStringLiteral("No saved layouts"));
    Type(QStringLiteral("#layout-name"), QStringLiteral("Winter"));
    qsizetype before = FSaved.size();
    Click(QStringLiteral("#layout-save"));
    QJsonObject saved = SavedAfter(before);
    // Comparing the whole key list also shows that no other name was stored.
    EXPECT_EQ(saved.value(QStringLiteral("named")).toObject().keys(), QStringList{QStringLiteral("Winter")});
    EXPECT_EQ(Text(QStringLiteral("#layouts-list .use")), QStringLiteral("Winter"));

    // A module removed, then the named layout used again: it is back.
    Click(QStringLiteral("#manage"));
    Click(QStringLiteral("[data-module-id=m2] .mod-remove"));
    EXPECT_EQ(Count(QStringLiteral("#workspace .grid-stack-item")), 1);
    Click(QStringLiteral("#manage"));
    before = FSaved.size();
    Click(QStringLiteral("#layouts-list .use"));
    saved = SavedAfter(before);
    EXPECT_EQ(Count(QStringLiteral("#workspace .grid-stack-item")), 2);
    EXPECT_EQ(saved.value(QStringLiteral("modules")).toArray().size(), 2);
    // Going back to a stored layout brings back its modules but must leave the set of named
    // layouts as it is.
    EXPECT_TRUE(saved.value(QStringLiteral("named")).toObject().contains(QStringLiteral("Winter")));

    // Renamed through the page's prompt.
    AnswerNextDialog<QInputDialog>([](QInputDialog* D) {
        D->setTextValue(QStringLiteral("Summer"));
        D->accept();
    });
    before = FSaved.size();
    Click(QStringLiteral("#layouts-list .ren"));
    saved = SavedAfter(before);
    // The old name has to be gone, not just the new one added.
    EXPECT_EQ(saved.value(QStringLiteral("named")).toObject().keys(), QStringList{QStringLiteral("Summer")});
    EXPECT_EQ(Text(QStringLiteral("#layouts-list .use")), QStringLiteral("Summer"));

    before = FSaved.size();
    Click(QStringLiteral("#layouts-list .del"));
    saved = SavedAfter(before);
    EXPECT_TRUE(saved.value(QStringLiteral("named")).toObject().isEmpty());
    EXPECT_EQ(Text(QStringLiteral("#layouts-list")), QStringLiteral("No saved layouts"));
    // The layout itself stays.
    EXPECT_EQ(Count(QStringLiteral("#workspace .grid-stack-item")), 2);
}

TEST_F(DashboardPage, APinnedColumnAndAUserDefinedFigureHeadThePageAndAreStored)
{
    Start(QString::fromUtf8(kTwoSections));
    EXPECT_EQ(Count(QStringLiteral("#kpi-empty:not([hidden])")), 1);
    Click(QStringLiteral("#kpi-pin"));
    Type(QStringLiteral("#kpi-search"), QStringLiteral("zzz"));
    EXPECT_EQ(TextOnce(QStringLiteral("#kpi-columns"), QStringLiteral("No match")), QStringLiteral("No match"));
    // The search field still has the focus, so these keys remove the three letters typed before.
    for (int i = 0; i < 3; ++i) QTest::keyClick(Input(), Qt::Key_Backspace);
    // Lower case on purpose: the search has to find "Town" all the same.
    QTest::keyClicks(Input(), QStringLiteral("town"));
    qsizetype before = FSaved.size();
    Click(QStringLiteral("#kpi-columns .kpi-option"));
    QJsonObject saved = SavedAfter(before);
    const QJsonArray kpis = saved.value(QStringLiteral("kpis")).toArray();
    // Ends the test here if nothing was pinned, as the next line reads the first entry.
    ASSERT_EQ(kpis.size(), 1);
    EXPECT_EQ(kpis[0][QStringLiteral("column")].toString(), QStringLiteral("Town · Demand · Heat"));
    EXPECT_EQ(TextOnce(QStringLiteral("#kpi-grid .kpi-figure"), QStringLiteral("7,200 kWh")), QStringLiteral("7,200 kWh"));
    EXPECT_EQ(Count(QStringLiteral("#kpi-empty:not([hidden])")), 0);

    // A user-defined figure built with "+ Variable" and the operator buttons.
    Click(QStringLiteral("#kpi-pin"));
    Click(QStringLiteral("#kpi-udf"));
    EXPECT_EQ(Text(QStringLiteral("#udf-heading")), QStringLiteral("New user-defined metric"));
    EXPECT_EQ(Text(QStringLiteral("#udf-preview")), QStringLiteral("Nothing to preview"));
    Type(QStringLiteral("#udf-name"), QStringLiteral("Boiler efficiency"));
    Click(QStringLiteral("#udf-var"));
    Type(QStringLiteral("#udf-var-search"), QStringLiteral("boiler output"));
    // The words are matched as one piece of text: "boiler output" lacks the dot that stands
    // between them in the column's name.
    EXPECT_EQ(Count(QStringLiteral("#udf-var-list .udf-var-option")), 0);
    // Selects the old search text, so the next keys replace it.
    Eval(*FHost, QStringLiteral("document.getElementById('udf-var-search').select()"));
    QTest::keyClicks(Input(), QStringLiteral("Boiler · Output"));
    Click(QStringLiteral("#udf-var-list .udf-var-option"));
    // The operator is inserted with its spaces, which the saved formula below shows again.
    Click(QStringLiteral(".udf-op[data-op=' / ']"));
    EXPECT_EQ(Text(QStringLiteral("#udf-preview")), QStringLiteral("Syntax error"))
        << "a formula that ends in an operator";
    Click(QStringLiteral("#udf-var"));
    Type(QStringLiteral("#udf-var-search"), QStringLiteral("Boiler · Input"));
    Click(QStringLiteral("#udf-var-list .udf-var-option"));
    Click(QStringLiteral(".udf-op[data-op=' * ']"));
    Click(QStringLiteral("#udf-formula"));
    // The click leaves the caret somewhere inside the formula; Ctrl+End moves it behind the final
    // " * ", where the 100 belongs.
    QTest::keyClick(Input(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Input(), QStringLiteral("100"));
    Type(QStringLiteral("#udf-unit"), QStringLiteral("%"));
    // The preview works out output / input * 100, so the sample ratio is 0.9.
    EXPECT_EQ(Text(QStringLiteral("#udf-preview")), QStringLiteral("Sample value: 90 %"));
    before = FSaved.size();
    Click(QStringLiteral("#udf-save"));
    saved = SavedAfter(before);
    // Entry 0 is the column pinned earlier; the new figure comes after it.
    const QJsonObject udf = saved.value(QStringLiteral("kpis")).toArray().at(1).toObject();
    EXPECT_EQ(udf.value(QStringLiteral("kind")).toString(), QStringLiteral("user"));
    EXPECT_EQ(udf.value(QStringLiteral("formula")).toString(),
              QStringLiteral("[Boiler · Output · Heat] / [Boiler · Input · Natural gas] * 100"));
    EXPECT_EQ(Count(QStringLiteral("#kpi-grid .grid-stack-item")), 2);

    // Edited: the dialog says so and the card follows; unpinned: gone from the layout.
    Click(QStringLiteral("#kpi-grid [data-kpi-id] .kpi-edit:not([hidden])"));
    EXPECT_EQ(Text(QStringLiteral("#udf-heading")), QStringLiteral("Edit user-defined metric"));
    EXPECT_EQ(Text(QStringLiteral("#udf-save")), QStringLiteral("Update"));
    Type(QStringLiteral("#udf-unit"), QStringLiteral(" points"));
    before = FSaved.size();
    Click(QStringLiteral("#udf-save"));
    saved = SavedAfter(before);
    EXPECT_EQ(saved.value(QStringLiteral("kpis")).toArray().at(1)[QStringLiteral("unit")].toString(),
              QStringLiteral("% points"));
    before = FSaved.size();
    // The first card is the pinned column, so the user-defined figure is what remains, now at
    // index 0.
    Click(QStringLiteral("#kpi-grid .kpi-unpin"));
    saved = SavedAfter(before);
    EXPECT_EQ(saved.value(QStringLiteral("kpis")).toArray().size(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("kpis")).toArray().at(0)[QStringLiteral("kind")].toString(),
              QStringLiteral("user"));
}

}  // namespace
}  // namespace kx
#endif
