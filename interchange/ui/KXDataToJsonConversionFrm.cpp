/*
 * Converts a folder tree of kxw time-series files into JSON files, and offers two test buttons
 * that write and read a single item. A conversion borrows the open project: btnConvertClick checks
 * the folders and saves the change flags, ConvertFolder loads each file into the time-series
 * group, writes its JSON text and deletes the node again, and then the flags are put back. The
 * reading test follows the same course of snapshot, load, discard and restore. The snapshot must
 * be taken before the first load, and Restore has to be called on each way out, since no
 * destructor does it.
 */
#include "interchange/ui/KXDataToJsonConversionFrm.h"

#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/axsDialogs.h"
#include "interchange/DataJson.h"
#include "interchange/TimeSeriesJson.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/Streams.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <vector>

namespace kx {

namespace {

const QString kTimeSeries = QStringLiteral("Time series");
const QString kUnits = QStringLiteral("Energy conversion units");

// The change flags of every node and item of every alternative. The conversion loads
// items into the open project only to write them again; afterwards the project must
// count as changed exactly as before (a save question, or a calculation asked for,
// would be a lie).
class TChangeFlagsSnapshot {
public:
    TChangeFlagsSnapshot()
    {
        TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            TKVMain* alt = list.Items(a);
            FAlts.push_back({alt, alt->ForceCalulation});
            for (int32_t i = 0; i < alt->Root().Count(); ++i) Take(alt->Root().Items(i));
        }
    }
    // Nodes that still exist get their flags back; nodes made since are not touched.
    void Restore()
    {
        TKVMainList& list = KVMainList();
        for (const TAlt& a : FAlts) {
            // The saved pointer is looked up in the list before it is used, because an alternative
            // deleted since then would be freed memory.
            if (list.IndexOf(a.Alt) < 0) continue;
            a.Alt->ForceCalulation = a.ForceCalculation;
            // The walk goes over the tree as it is now and looks each node up, so the saved
            // address of a deleted node is never followed.
            for (int32_t i = 0; i < a.Alt->Root().Count(); ++i) Put(a.Alt->Root().Items(i));
        }
    }

private:
    struct TAlt {
        TKVMain* Alt;
        bool ForceCalculation;
    };
    // The first three flags belong to the node, the rest to its item; without an item HasItem is
    // false and the rest mean nothing.
    struct TFlags {
        bool DataChanged, CalcDataChanged, UpdateTimeseries;
        bool HasItem;
        bool Changed, CalcChanged, ItemUpdateTimeseries, GraphicalChanged;
        TDateTime ModifiedTime;
    };
    void Take(TKVSubData& Node)
    {
        // The values are given by position and must keep the order of the fields in TFlags.
        TFlags f{Node.DataChanged, Node.CalcDataChanged, Node.UpdateTimeseries, false, false, false, false, false, 0};
        if (TKVBaseData* d = Node.BaseData()) {
            f.HasItem = true;
            f.Changed = d->GetChanged();
            f.CalcChanged = d->GetCalcChanged();
            f.ItemUpdateTimeseries = d->GetUpdateTimeseries();
            f.GraphicalChanged = d->GetGraphicalChanged();
            f.ModifiedTime = d->ModifiedTime();
        }
        FNodes.insert(&Node, f);
        for (int32_t i = 0; i < Node.SubData().Count(); ++i) Take(Node.SubData().Items(i));
    }
    void Put(TKVSubData& Node)
    {
        auto it = FNodes.constFind(&Node);
        if (it != FNodes.constEnd()) {
            const TFlags& f = *it;
            Node.DataChanged = f.DataChanged;
            Node.CalcDataChanged = f.CalcDataChanged;
            Node.UpdateTimeseries = f.UpdateTimeseries;
            TKVBaseData* d = Node.BaseData();
            // Item flags are put back only if there was an item then and there is one now; an item
            // loaded since into an empty node keeps its own.
            if (d && f.HasItem) {
                // Only what went from clear to set is cleared: a setter that clears has
                // no side effects, one that sets does.
                if (d->GetCalcChanged() && !f.CalcChanged) d->SetCalcChanged(false);
                if (d->GetChanged() != f.Changed) d->SetChanged(f.Changed);
                if (d->GetUpdateTimeseries() != f.ItemUpdateTimeseries) d->SetUpdateTimeseries(f.ItemUpdateTimeseries);
                if (d->GetGraphicalChanged() != f.GraphicalChanged) d->SetGraphicalChanged(f.GraphicalChanged);
                // Set last, so that the saved time stands even if one of the setters above writes
                // a new one.
                d->SetModifiedTime(f.ModifiedTime);
            }
        }
        for (int32_t i = 0; i < Node.SubData().Count(); ++i) Put(Node.SubData().Items(i));
    }
    std::vector<TAlt> FAlts;
    QHash<const TKVSubData*, TFlags> FNodes;
};

// Resolves a relative path against the working directory and tidies its text: /a/b/../c/ becomes
// /a/c. The folder need not exist, which matters for an output directory still to be made.
QString CleanAbsolute(const QString& Path) { return QDir::cleanPath(QFileInfo(Path).absoluteFilePath()); }

// True when Inner is Outer or lies below it.
bool IsSameOrBelow(const QString& Inner, const QString& Outer)
{
    const QString in = CleanAbsolute(Inner), out = CleanAbsolute(Outer);
    // The slash keeps a mere common beginning from matching: /data/in2 is not below /data/in,
    // because it does not start with /data/in/. The root already ends in a slash and gets no
    // second one.
    return in == out || in.startsWith(out.endsWith(QLatin1Char('/')) ? out : out + QLatin1Char('/'));
}

void ShowMessage(const QString& Text) { axsShowMessage(Text); }

// A read time series is made in the project's series group (a series lives nowhere
// else); the generic form makes a free item.
void DiscardReadItem(TPersistent* Item)
{
    if (!Item) return;
    auto* bd = dynamic_cast<TKVBaseData*>(Item);
    TKVMain* alt = CurrentKVMain();
    // An item that has a node in the current alternative is removed through that node, so the tree
    // keeps no reference to it; a free item is simply deleted.
    if (TKVSubData* node = bd && alt ? alt->GetSubData(bd) : nullptr)
        alt->DelData(node, false);
    else
        delete Item;
}

QPointer<TKXDataToJsonConversionForm>& LastForm()
{
    static QPointer<TKXDataToJsonConversionForm> f;
    return f;
}

}  // namespace

TKXDataToJsonConversionForm::TKXDataToJsonConversionForm(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("KXDataToJsonConversionForm"));
    setWindowTitle(QStringLiteral("Data Conversion Tool"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    lbDescription = new QLabel(this);
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    lbDescription->setWordWrap(true);
    lbDescription->setText(
        QStringLiteral("Tool for converting classic Kalorimax data into JSON data. (Currently only supports time "
                       "series data)\n\nThe input directory must hold all the time series to convert. The script will "
                       "then copy the folder structure of the input directory into the output directory, and convert "
                       "the data to the output directory, including subdirectories. It is recommended that the output "
                       "directory is empty before clicking Convert."));
    layout->addWidget(lbDescription);

    auto* folders = new QFormLayout;
    auto folderEdit = [this, folders](QLineEdit*& Edit, const char* Name, const QString& Label) {
        Edit = new QLineEdit(this);
        Edit->setObjectName(QLatin1String(Name));
        // The ellipsis button of the edit runs the folder picker.
        QAction* pick = Edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        pick->setObjectName(QLatin1String(Name) + QStringLiteral("Select"));
        QLineEdit* edit = Edit;
        connect(pick, &QAction::triggered, this, [this, edit] { edSelectDirectoryClick(edit); });
        // A folder chosen in the picker is set as text, so typing and picking both pass here and
        // refresh the Convert button.
        connect(Edit, &QLineEdit::textChanged, this, [this] { edSelectDirectoryPropertiesChange(); });
        folders->addRow(Label, Edit);
    };
    folderEdit(edInputDir, "edInputDir", QStringLiteral("Input directory"));
    folderEdit(edOutputDir, "edOutputDir", QStringLiteral("Output directory"));
    layout->addLayout(folders);

    auto* convertRow = new QHBoxLayout;
    cxProgressBar1 = new QProgressBar(this);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setVisible(false);
    btnConvert = new QPushButton(QStringLiteral("Convert"), this);
    btnConvert->setObjectName(QStringLiteral("btnConvert"));
    btnConvert->setEnabled(false);
    connect(btnConvert, &QPushButton::clicked, this, [this] { btnConvertClick(); });
    convertRow->addWidget(cxProgressBar1, 1);
    convertRow->addWidget(btnConvert);
    layout->addLayout(convertRow);

    auto* tests = new QGroupBox(QStringLiteral("New JSON writers"), this);
    auto* testLayout = new QFormLayout(tests);
    cbConversionTestTarget = new QComboBox(tests);
    cbConversionTestTarget->setObjectName(QStringLiteral("cbConversionTestTarget"));
    cbConversionTestTarget->addItems({kTimeSeries, kUnits});
    cbConversionTestTarget->setCurrentIndex(0);
    testLayout->addRow(cbConversionTestTarget);
    spnIdx = new QSpinBox(tests);
    spnIdx->setObjectName(QStringLiteral("spnIdx"));
    spnIdx->setRange(0, 1000000);
    spnIdx->setValue(0);
    testLayout->addRow(QStringLiteral("Data index"), spnIdx);
    btTest = new QPushButton(QStringLiteral("Writing test"), tests);
    btTest->setObjectName(QStringLiteral("btTest"));
    btTest2 = new QPushButton(QStringLiteral("Reading test"), tests);
    btTest2->setObjectName(QStringLiteral("btTest2"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btTest);
    buttons->addWidget(btTest2);
    testLayout->addRow(buttons);
    layout->addWidget(tests);
    // Connected after btTest exists, because the handler sets its state.
    connect(spnIdx, &QSpinBox::valueChanged, this, [this] { spnIdxPropertiesChange(); });
    connect(cbConversionTestTarget, &QComboBox::currentIndexChanged, this, [this] { spnIdxPropertiesChange(); });
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
    connect(btTest2, &QPushButton::clicked, this, [this] { btTest2Click(); });
    spnIdxPropertiesChange();
}

bool TKXDataToJsonConversionForm::FTestTargetIsUnits() const { return cbConversionTestTarget->currentText() == kUnits; }

void TKXDataToJsonConversionForm::edSelectDirectoryClick(QLineEdit* Edit)
{
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), Edit->text());
    // Cancelling the picker gives an empty string, and the edit keeps its old folder.
    if (!dir.isEmpty()) Edit->setText(dir);
}

void TKXDataToJsonConversionForm::edSelectDirectoryPropertiesChange()
{
    btnConvert->setEnabled(!edInputDir->text().isEmpty() && !edOutputDir->text().isEmpty());
}

void TKXDataToJsonConversionForm::spnIdxPropertiesChange()
{
    // Without the calculation object the count stays 0 and the button is off. The index counts
    // from 0, so with 3 items 0 to 2 enable it and 3 does not.
    int32_t count = 0;
    if (FTestTargetIsUnits()) {
        if (TEnergyPlantCalc* p = GetEnergyPlantCalc()) count = p->GetDataCount();
    } else if (TExtCondCalc* e = GetExtCondCalc()) {
        count = e->GetWeatherCount();
    }
    btTest->setEnabled(count > spnIdx->value());
}

void TKXDataToJsonConversionForm::btnConvertClick()
{
    const QString in = edInputDir->text(), out = edOutputDir->text();
    if (!QFileInfo(in).isDir()) {
        ShowMessage(QStringLiteral("Input directory does not exist"));
        return;
    }
    // Comparing the cleaned paths also catches two spellings of one folder, such as /data/in and
    // /data/in/.
    if (in == out || CleanAbsolute(in) == CleanAbsolute(out)) {
        ShowMessage(QStringLiteral("Input and output directory cannot be the same"));
        return;
    }
    // One inside the other: the walk would convert its own output again, or write into
    // the tree it is still reading.
    if (IsSameOrBelow(out, in) || IsSameOrBelow(in, out)) {
        ShowMessage(QStringLiteral("Input and output directory cannot lie inside one another"));
        return;
    }
    // ConvertFolder handles events between files, so a second click could otherwise start another
    // conversion inside the running one.
    btnConvert->setEnabled(false);
    bool ok = true;
    {
        TChangeFlagsSnapshot flags;
        try {
            // An error ends the whole walk; its reason is dropped for the general message, and
            // JSON files written before it stay.
            ConvertFolder(in, out);
        } catch (...) {
            ok = false;
        }
        flags.Restore();
    }
    // An error can leave ConvertFolder before it hides the bar, so that is done here once more.
    cxProgressBar1->setVisible(false);
    cxProgressBar1->setValue(0);
    edSelectDirectoryPropertiesChange();
    ShowMessage(ok ? QStringLiteral("Succesfully converted data to JSON") : QStringLiteral("Something went wrong..."));
}

void TKXDataToJsonConversionForm::ConvertFolder(const QString& InputDir, const QString& OutputDir)
{
    // mkpath also succeeds on a folder that exists. It runs before the files are listed, so
    // folders without a kxw file appear in the output too.
    if (!QDir().mkpath(OutputDir))
        throw EInOutError(QStringLiteral("Cannot create directory \"%1\"").arg(OutputDir));
    QDir input(InputDir);
    QStringList files;
    // Names are collected before anything is loaded. Letter case does not matter, so Wind.KXW is
    // taken as well, and hidden files count.
    for (const QFileInfo& f : input.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (f.fileName().endsWith(QLatin1String("kxw"), Qt::CaseInsensitive)) files << f.fileName();
    // The bar measures the files of this one folder and starts again in each subfolder.
    cxProgressBar1->setMaximum(int(files.size()));
    cxProgressBar1->setValue(0);
    cxProgressBar1->setVisible(true);
    TKVMain* alt = CurrentKVMain();
    TExtCondCalc* ext = GetExtCondCalc();
    TKVSubData* group = ext ? ext->GetTimeSeriesSubData() : nullptr;
    // The loaded series need a group node to hang from. This raises even when the folder holds no
    // files to load.
    if (!alt || !group) throw Exception(QStringLiteral("The open project has no time-series group"));
    int count = 0;
    for (const QString& name : files) {
        TKVSubData* node = alt->LoadData(group, input.filePath(name), true, true, QStringLiteral("TExtCondWeather"),
                                         QStringLiteral("TExtCondWeatherForm"), false);
        if (!node || !node->BaseData()) throw EReadError(QStringLiteral("Cannot load \"%1\"").arg(name));
        // The loaded item goes again however the writing ends.
        TFinally drop([alt, node] { alt->DelData(node, false); });
        QString text;
        // Gives the file extension and fills text; an empty extension means the item has no JSON
        // form. Inside the loop this ext hides the TExtCondCalc pointer of the same name.
        const QString ext = SaveDataAsJsonText(*node->BaseData(), text);
        if (ext.isEmpty()) throw Exception(QStringLiteral("\"%1\" has no JSON form").arg(name));
        // completeBaseName drops just the last suffix, so wind.2020.kxw and wind.2021.kxw keep
        // different names, where baseName would make both wind.
        WriteJsonFile(QDir(OutputDir).filePath(QFileInfo(name).completeBaseName() + QLatin1Char('.') + ext), text);
        cxProgressBar1->setValue(++count);
        QCoreApplication::processEvents();
    }
    cxProgressBar1->setVisible(false);
    cxProgressBar1->setValue(0);
    // Without NoDotAndDotDot the recursion would enter the folder itself and its parent. The same
    // name is added on both sides, so in/a/b ends in out/a/b.
    for (const QString& sub : input.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        ConvertFolder(input.filePath(sub), QDir(OutputDir).filePath(sub));
}

void TKXDataToJsonConversionForm::btTestClick()
{
    TPersistent* item = nullptr;
    // The button's state may be older than the project's data, so the index is checked again here.
    const int32_t ndx = spnIdx->value();
    if (FTestTargetIsUnits()) {
        if (TEnergyPlantCalc* p = GetEnergyPlantCalc(); p && ndx < p->GetDataCount()) item = p->GetData(ndx);
    } else if (TExtCondCalc* e = GetExtCondCalc(); e && ndx < e->GetWeatherCount()) {
        item = e->GetWeather(ndx);
    }
    if (!item) return;
    try {
        QString text;
        const QString ext = SaveDataAsJsonText(*item, text);
        if (ext.isEmpty()) return;
        // The reading test looks for this name in the input directory, so both edits have to name
        // one folder, or the file be copied, before it can be read back. Convert refuses equal
        // folders; the tests do not.
        WriteJsonFile(QDir(edOutputDir->text()).filePath(QStringLiteral("Test_Data.") + ext), text);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
}

void TKXDataToJsonConversionForm::btTest2Click()
{
    const QString ext = FTestTargetIsUnits() ? TSerializableData().FileExtension() : TSerializedTimeseries().FileExtension();
    TChangeFlagsSnapshot flags;
    try {
        // The item is dropped as soon as it is read: the test passes silently if nothing raises.
        DiscardReadItem(LoadDataFromJsonFile(QDir(edInputDir->text()).filePath(QStringLiteral("Test_Data.") + ext)));
    } catch (const std::exception& e) {
        // Restored before the message, because the dialog may run events while it is open and the
        // project should already count as before.
        flags.Restore();
        ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    flags.Restore();
}

TKXDataToJsonConversionForm* ShowDataToJsonConversionForm(QWidget* Owner)
{
    // Each call opens a new window. Qt frees it when it is closed or together with its Owner, so
    // the returned pointer is good until then.
    auto* form = new TKXDataToJsonConversionForm(Owner);
    LastForm() = form;
    form->show();
    return form;
}

void RegisterDataToJsonConversion()
{
    MainFormServices().ShowDataToJsonConversion = [](TKXMainForm& Form) { ShowDataToJsonConversionForm(&Form); };
}

void UnregisterDataToJsonConversion() { MainFormServices().ShowDataToJsonConversion = {}; }

}  // namespace kx
