/*
 * Shows the project's physical units in a table with a group heading and one row per quantity,
 * lets the user change a unit through its abbreviation, and writes the result to the settings or
 * to a text template. One constant row table drives it all: filling the grid, finding a row again
 * by its key, and storing the value through a member pointer into the settings. Choosing a
 * template loads and refills the grid, while editing a single unit detaches the grid from its
 * template. Two flags keep these paths apart: FFilling mutes the template box while code changes
 * it, and UnitsChanged protects the user's edits from a refill. The unit strings in force at a
 * fill are kept, so that the alternative can be told what it changes from.
 */
#include "app/ui/UnitTemplateForm.h"

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "foundation/QELDialogs.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// Looks every text up in one fixed translation context. The names in KRows and KGroups stay plain
// literals and pass through here only when they are shown, so keys and comparisons never depend on
// the language.
QString TrUnits(const char* Text) { return QCoreApplication::translate("UnitTemplateForm", Text); }

// Describes one quantity: how it is shown, which settings field holds its unit and which selection
// list offers the choices.
struct TUnitRow {
    // Index into KGroups.
    int Group;
    const char* Quantity;
    // Identifies the row in the grid and in template files, where it stands before the semicolon.
    // Changing a key therefore changes the file format.
    const char* Key;
    const char* Family;
    // The unit the conversion factor refers to; it need not be a unit that a template uses.
    // Pressure has pascal here, while its templates use bar or psi.
    const char* Base;
    const char* Units[3];  // MW, kW and US templates
    // Pointer to the settings member, so that one loop can read or write all quantities without a
    // branch for each.
    QString TSettings::*Field;
    const char* List;
    // Key under which the unit in force before a change is handed to HandleConversionUnitChange.
    const char* OldKey;
};

const char* const KGroups[] = {"Energy", "Power", "Network", "Miscellaneous"};

// Rows of one group must stay together, because the grid starts a new heading whenever Group
// differs from the row before. The three entries of Units are picked by the index of the template
// box, so their order must match its first three entries.
const TUnitRow KRows[] = {
    {0, "Fuel", "euFuel", "Energy", "MWh", {"MWh", "kWh", "MMBtu"}, &TSettings::euFuelStr, "cboEnergyRep", "oldeuFuel"},
    {0, "Heat", "euHeat", "Energy", "MWh", {"MWh", "kWh", "MMBtu"}, &TSettings::euHeatStr, "cboEnergyRep", "oldeuHeat"},
    {0, "Process Heat", "euProcHeat", "Energy", "MWh", {"MWh", "kWh", "lb"}, &TSettings::euProcHeatStr, "cboEnergyRep", "oldeuProcHeat"},
    {0, "Electricity", "euElectricity", "Energy", "MWh", {"MWh", "kWh", "MWh"}, &TSettings::euElectricityStr, "cboEnergyRep", "oldeuElectricity"},
    {0, "Cooling", "euCooling", "Energy", "MWh", {"MWh", "kWh", "Ton-Hour"}, &TSettings::euCoolingStr, "cboEnergyRep", "oldeuCooling"},
    {1, "Fuel", "puFuel", "Power", "MW", {"MW", "kW", "MMBtu/h"}, &TSettings::puFuelStr, "cboPowerRep", "oldpuFuel"},
    {1, "Heat", "puHeat", "Power", "MW", {"MW", "kW", "MMBtu/h"}, &TSettings::puHeatStr, "cboPowerRep", "oldpuHeat"},
    {1, "Process Heat", "puProcHeat", "Power", "MW", {"MW", "kW", "lb/h"}, &TSettings::puProcHeatStr, "cboPowerRep", "oldpuProcHeat"},
    {1, "Electricity", "puElectricity", "Power", "MW", {"MW", "kW", "MW"}, &TSettings::puElectricityStr, "cboPowerRep", "oldpuElectricity"},
    {1, "Cooling", "puCooling", "Power", "MW", {"MW", "kW", "Ton"}, &TSettings::puCoolingStr, "cboPowerRep", "oldpuCooling"},
    {2, "Pressure", "pruPressure", "Pressure", "pascal", {"bar", "bar", "psi"}, &TSettings::pruPressureStr, "cboPressure", "oldpruPressure"},
    {2, "Pressure Gradient", "prugPressureGradient", "PressureGradient", "pascalPerMeter",
     {"pascalPerMeter", "pascalPerMeter", "psiperFeet"}, &TSettings::prguPressureGradientStr, "cboPressureGradient", "oldprugPressureGradient"},
    {2, "Diameter", "duDiameter", "Distance", "Millimeters", {"Millimeters", "Millimeters", "Inches"},
     &TSettings::duDiameterStr, "cboinsulationThicknessRep", "oldduDiameter"},
    {2, "Specific heat losses", "cuSpecificHeatLoss", "Conductivity", "W/(m*K)", {"W/(m*K)", "W/(m*K)", "Btu/(h*ft*F)"},
     &TSettings::cuSpecificHeatLossStr, "cboConductivityRep", "oldcuSpecificHeatLoss"},
    {3, "Length/height", "diLarge", "Distance", "Meters", {"Meters", "Meters", "Feet"}, &TSettings::duLargeStr, "cboDistanceRep", "oldduLarge"},
    {3, "Area", "auArea", "Area", "SquareMeters", {"SquareMeters", "SquareMeters", "SquareFeet"}, &TSettings::auAreaStr, "cboAreaRep", "oldauArea"},
    {3, "Temperature", "tuTemperature", "Temperature", "Celsius", {"Celsius", "Celsius", "Fahrenheit"},
     &TSettings::tuTemperatureStr, "cboTemperatureRep", "oldtuTemperature"},
    {3, "Volume", "vuVolumen", "Volume", "CubicMeters", {"CubicMeters", "CubicMeters", "CubicFeet"}, &TSettings::vuVolumeStr, "cboVolumenRep", "oldvuVolume"},
    {3, "Insulation thickness", "diSmall", "Distance", "Millimeters", {"Millimeters", "Millimeters", "Inches"},
     &TSettings::duSmallStr, "cboinsulationThicknessRep", "oldduSmall"},
    {3, "Wind speed", "veuVelocity", "Velocity", "m/s", {"m/s", "m/s", "m/s"}, &TSettings::veuVelocityStr, "cboSpeedRep", "oldveuVelocity"},
    {3, "Thermal conductivity", "cuConductivity", "Conductivity", "W/(m*K)", {"W/(m*K)", "W/(m*K)", "Btu/(h*ft*F)"},
     &TSettings::CuConductivityStr, "cboConductivityRep", "oldcuConductivity"},
    {3, "CO2 Emission", "muMassCO2", "Mass", "MetricTons", {"MetricTons", "MetricTons", "Pounds"}, &TSettings::muMassCO2Str, "cboMassRep", "oldmuMassCO2"},
};

// Compares with regard to case and answers nullptr for an unknown key, which callers use to pass
// over rows that hold no quantity.
const TUnitRow* RowByKey(const QString& Key)
{
    for (const TUnitRow& r : KRows)
        if (Key == QLatin1String(r.Key)) return &r;
    return nullptr;
}

bool FamilyIs(const TUnitRow& r, const char* Family) { return qstrcmp(r.Family, Family) == 0; }
bool EnergyOrPower(const TUnitRow& r) { return FamilyIs(r, "Energy") || FamilyIs(r, "Power"); }

// An unknown list name gives a shared empty list instead of a null pointer, so callers can use the
// result directly. The list is static because a reference to it is returned.
const TUnitSelectionList& ListOf(const char* Name)
{
    static const TUnitSelectionList empty;
    const TUnitSelectionList* l = FindUnitSelectionList(QLatin1String(Name));
    return l ? *l : empty;
}

// The abbreviation shown for a unit description in the row's family.
QString AbbreviationOf(const TUnitRow& r, const QString& Unit)
{
    // Lengths are split over two lists, and the unit itself decides between them, not the row's
    // own list. Meters and Feet are looked up in cboDistanceRep, anything else, such as
    // Millimeters or Inches, in cboinsulationThicknessRep.
    if (FamilyIs(r, "Distance")) {
        const bool large = Unit.compare(QLatin1String("Meters"), Qt::CaseInsensitive) == 0
                           || Unit.compare(QLatin1String("Feet"), Qt::CaseInsensitive) == 0;
        return GetConvAbbrev(ListOf(large ? "cboDistanceRep" : "cboinsulationThicknessRep"), Unit);
    }
    // In these families the unit description already serves as the abbreviation. SetUnitSettings
    // relies on the same for energy and power when it stores the box text unchanged.
    if (EnergyOrPower(r) || FamilyIs(r, "Velocity") || FamilyIs(r, "Conductivity")) return Unit;
    return GetConvAbbrev(ListOf(r.List), Unit);
}

// Answers how many Base units one Unit makes, for example 25.4 for Inches against Millimeters. The
// last argument, 0, is the value to fall back on.
double FactorOf(const QString& Unit, const QString& Base)
{
    return ConvertOrDefault(1.0, KXConvType(Unit), KXConvType(Base), 0);
}

// Five decimals: 0.293071 (MMBtu in MWh) becomes 0.29307 with a point as the decimal separator.
QString FixedFactorText(double F) { return FloatToStrF(F, ffNumber, 10, 5); }

// The factor's text with the special forms of temperatures and the psi gradient.
QString DecorateFactor(const TUnitRow& r, const QString& Unit, const QString& Text)
{
    if (FamilyIs(r, "Temperature")) {
        if (Unit.compare(QLatin1String("Fahrenheit"), Qt::CaseInsensitive) == 0) return QStringLiteral("1,8*(\u00B0F-32)");
        if (Unit.compare(QLatin1String("Kelvin"), Qt::CaseInsensitive) == 0) return QStringLiteral("Offset = ") + Text;
    }
    if (FamilyIs(r, "PressureGradient") && Unit.compare(QLatin1String("psiperFeet"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1/") + FloatToStr(22620.59);
    return Text;
}

// Leaving out the editable flag makes the cell read-only, so units change through the combo boxes
// alone. The table owns the item once it is set.
QTableWidgetItem* Cell(const QString& Text)
{
    auto* item = new QTableWidgetItem(Text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// Ends every line with CR LF, the last one included; an empty list gives an empty file. A line
// looks like "euFuel;MWh".
QByteArray TemplateFileBytes(const QStringList& Lines)
{
    QByteArray bytes;
    for (const QString& line : Lines) bytes += StringToCodePage(TCodePage::cp1252, line) + "\r\n";
    return bytes;
}

// Builds the widgets, connects them and then fills the template box with nothing selected. The
// unit table has its columns but no rows until AddConversionUnitsToTable is called.
TUnitTemplateform::TUnitTemplateform(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("UnitTemplateform"));
    setWindowTitle(TrUnits("Default units setting"));
    TemplateInitialDir = UserTemplateFolder();
    auto* outer = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    outer->addWidget(splitter);
    auto* group = new QGroupBox(TrUnits("Unit template setting"), splitter);
    gbSettings = group;
    auto* gl = new QVBoxLayout(group);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(TrUnits("Project specific"), group));
    cbProjectSpecificTemplate = new QComboBox(group);
    cbProjectSpecificTemplate->setObjectName(QStringLiteral("cbProjectSpecificTemplate"));
    cbProjectSpecificTemplate->setPlaceholderText(TrUnits("(User defined template)"));
    cbProjectSpecificTemplate->setMinimumWidth(200);
    row1->addWidget(cbProjectSpecificTemplate);
    btSetDefault = new QPushButton(TrUnits("Set as default units template"), group);
    btSaveTemplate = new QPushButton(TrUnits("Save as  template"), group);
    row1->addWidget(btSetDefault);
    row1->addWidget(btSaveTemplate);
    row1->addStretch(1);
    gl->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(TrUnits("Default units template"), group));
    laDefaultTemplate = new QLabel(group);
    laDefaultTemplate->setObjectName(QStringLiteral("laDefaultTemplate"));
    row2->addWidget(laDefaultTemplate, 1);
    // Browses the template folder; the chosen file is not read (the templates are listed above).
    btTemplate = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), TrUnits("Template"), group);
    btTemplate->setObjectName(QStringLiteral("btTemplate"));
    row2->addWidget(btTemplate);
    gl->addLayout(row2);
    tvUnitTemplate = new QTableWidget(0, colCount, splitter);
    // The labels go by position, so they must follow the order of the column constants.
    tvUnitTemplate->setHorizontalHeaderLabels({QString(), QString(), QString(), TrUnits("Name of Unit"), TrUnits("Abbreviation"),
                                               TrUnits("Conversion factor"), TrUnits("Conversion unit"), QString(), QString()});
    // The hidden columns carry data about the row. Despite its name, colBaseUnit holds the row's
    // key, such as "euFuel", and the lookups depend on it.
    for (int c : {int(colRecType), int(colRecGroup), int(colFamily), int(colBaseUnit)}) tvUnitTemplate->setColumnHidden(c, true);
    tvUnitTemplate->setSortingEnabled(false);
    tvUnitTemplate->verticalHeader()->hide();
    tvUnitTemplate->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tvUnitTemplate->horizontalHeader()->setSectionsMovable(false);
    splitter->setStretchFactor(1, 1);
    // The signal also comes when code changes the index, hence the test of FFilling; only a choice
    // by the user may load a template.
    connect(cbProjectSpecificTemplate, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling) TemplateChosen();
    });
    connect(btSaveTemplate, &QPushButton::clicked, this, [this] { SaveAsTemplate(); });
    connect(btSetDefault, &QPushButton::clicked, this, [this] { SetAsDefaultTemplate(); });
    connect(btTemplate, &QPushButton::clicked, this,
            [this] { (void)QFileDialog::getOpenFileName(this, QString(), TemplateInitialDir); });
    FillTemplateCombo(-1);
    ShowDefaultTemplate();
}

// Rebuilds the template box and selects Index, or nothing when Index lies beyond the last entry.
// FFilling covers the whole rebuild, because clearing and selecting can both emit an index change.
// The item data is the template name that TemplateChosen later reads from.
void TUnitTemplateform::FillTemplateCombo(int Index)
{
    FFilling = true;
    cbProjectSpecificTemplate->clear();
    for (const TTemplateItem& t : SelectTemplateItems()) cbProjectSpecificTemplate->addItem(t.Text, t.TemplateName);
    cbProjectSpecificTemplate->setCurrentIndex(Index < cbProjectSpecificTemplate->count() ? Index : -1);
    FFilling = false;
}

// The label stays empty when there are no settings or the index matches no template.
void TUnitTemplateform::ShowDefaultTemplate()
{
    TSettings* s = Settings();
    const int32_t i = s ? s->GetApplicationTemplateIndex() : -1;
    const auto& items = SelectTemplateItems();
    laDefaultTemplate->setText(i >= 0 && size_t(i) < items.size() ? items[size_t(i)].Text : QString());
}

// Fills the grid for template I: 0 to 2 take the units from KRows, any other index shows what the
// settings hold. With AInitialize true earlier edits no longer count. With false and edits
// pending, only the template box is brought up to date and the grid is left alone.
void TUnitTemplateform::AddConversionUnitsToTable(int I, bool AInitialize)
{
    if (AInitialize) UnitsChanged = false;
    if (cbProjectSpecificTemplate->count() != int(SelectTemplateItems().size())) FillTemplateCombo(I);
    // FillTemplateCombo clears the flag when it ends, so it has to be set again for this
    // selection.
    FFilling = true;
    cbProjectSpecificTemplate->setCurrentIndex(I >= 0 && I < cbProjectSpecificTemplate->count() ? I : -1);
    FFilling = false;
    if (UnitsChanged) return;
    TSettings* s = Settings();
    // The snapshot must be taken before SetUnitSettings overwrites the fields, since it tells the
    // alternative which units its values were in. Without settings the entries are empty strings.
    OldConversionUnits.clear();
    for (const TUnitRow& r : KRows) OldConversionUnits.insert(QLatin1String(r.OldKey), {s ? s->*r.Field : QString()});
    tvUnitTemplate->setUpdatesEnabled(false);
    tvUnitTemplate->clearContents();
    tvUnitTemplate->setRowCount(0);
    int lastGroup = -1;
    // Keeps the message to one per fill, however many units are empty.
    bool reported = false;
    for (const TUnitRow& r : KRows) {
        // Rows are appended. When a heading is inserted first, row moves on by one, so that the
        // quantity lands below it.
        int row = tvUnitTemplate->rowCount();
        if (r.Group != lastGroup) {
            lastGroup = r.Group;
            tvUnitTemplate->insertRow(row);
            tvUnitTemplate->setItem(row, colRecType, Cell(QStringLiteral("0")));
            tvUnitTemplate->setItem(row, colRecGroup, Cell(QString::number(r.Group)));
            QTableWidgetItem* head = Cell(TrUnits(KGroups[r.Group]));
            QFont f = head->font();
            f.setBold(true);
            head->setFont(f);
            head->setTextAlignment(Qt::AlignCenter);
            head->setBackground(QColor(166, 202, 240));
            tvUnitTemplate->setItem(row, colUnitOwner, head);
            // The heading stretches from colUnitOwner to colConversionUnit, which requires the
            // visible columns to lie between these two constants.
            tvUnitTemplate->setSpan(row, colUnitOwner, 1, colConversionUnit - colUnitOwner + 1);
            ++row;
        }
        // For Fuel, I = 2 gives MMBtu from KRows, while I = 3 or -1 gives the content of
        // euFuelStr.
        const QString unit = I >= 0 && I <= 2 ? QLatin1String(r.Units[I]) : (s ? s->*r.Field : QString());
        if (unit.isEmpty() && !reported) {
            reported = true;
            axsShowMessage(TrUnits("Error in conversion"));
        }
        tvUnitTemplate->insertRow(row);
        tvUnitTemplate->setItem(row, colRecType, Cell(QStringLiteral("2")));
        tvUnitTemplate->setItem(row, colRecGroup, Cell(QString::number(r.Group)));
        tvUnitTemplate->setItem(row, colFamily, Cell(QLatin1String(r.Family)));
        // Headings get no item in this column. The missing item is how RowOfKey,
        // AbbreviationChanged and SetUnitSettings tell them from quantities.
        tvUnitTemplate->setItem(row, colBaseUnit, Cell(QLatin1String(r.Key)));
        tvUnitTemplate->setItem(row, colUnitOwner, Cell(TrUnits(r.Quantity)));
        tvUnitTemplate->setItem(row, colNameOfUnit, Cell(unit.isEmpty() ? QString() : UnitDescriptionText(unit)));
        const double f = unit.isEmpty() ? 0 : FactorOf(unit, QLatin1String(r.Base));
        // Whole factors are shown without decimals: bar against pascal gives 100000, MMBtu against
        // MWh gives 0.29307. An empty unit has the factor 0 and shows 0.
        const QString text = SameValue(f, std::round(f)) ? FloatToStr(f) : FixedFactorText(f);
        tvUnitTemplate->setItem(row, colConversionFactor, Cell(DecorateFactor(r, unit, text)));
        tvUnitTemplate->item(row, colConversionFactor)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QString abbrev = AbbreviationOf(r, unit);
        tvUnitTemplate->setItem(row, colConversionUnit,
                                Cell(AbbreviationOf(r, QLatin1String(r.Base)) + QLatin1Char('/') + abbrev));
        auto* box = new QComboBox(tvUnitTemplate);
        for (const TUnitListItem& li : ListOf(r.List).Items) box->addItem(li.Text, li.ObjectKey);
        // An abbreviation that the list lacks leaves the box without a selection. SetUnitSettings
        // then passes the row over and its setting keeps its value.
        box->setCurrentIndex(box->findText(abbrev));
        tvUnitTemplate->setCellWidget(row, colAbbreviation, box);
        // textActivated reports only what the user picks, so selecting an entry in code does not
        // come back here. The row is looked up by its box at that moment rather than captured, so
        // it does not depend on the row number at creation.
        connect(box, &QComboBox::textActivated, this, [this, box](const QString& A) {
            for (int i = 0; i < tvUnitTemplate->rowCount(); ++i)
                if (tvUnitTemplate->cellWidget(i, colAbbreviation) == box) AbbreviationChanged(i, A);
        });
    }
    tvUnitTemplate->setUpdatesEnabled(true);
}

// Answers -1 when no row has the key; the match regards case.
int TUnitTemplateform::RowOfKey(const QString& Key) const
{
    for (int i = 0; i < tvUnitTemplate->rowCount(); ++i)
        if (QTableWidgetItem* k = tvUnitTemplate->item(i, colBaseUnit); k && k->text() == Key) return i;
    return -1;
}

// Answers nullptr for a heading, which has no cell widget.
QComboBox* TUnitTemplateform::AbbreviationBox(int Row) const
{
    return qobject_cast<QComboBox*>(tvUnitTemplate->cellWidget(Row, colAbbreviation));
}

// Brings one row in line with abbreviation A and marks the grid as edited. The abbreviation is
// turned back into a unit description, from which the factor, name and conversion unit follow. If
// no known unit results, those cells keep their text, but the edit still counts.
void TUnitTemplateform::AbbreviationChanged(int Row, const QString& A)
{
    QTableWidgetItem* key = tvUnitTemplate->item(Row, colBaseUnit);
    const TUnitRow* r = key ? RowByKey(key->text()) : nullptr;
    if (!r) return;
    // Matters when the call does not come from the box itself. Selecting the entry here does not
    // emit textActivated, so there is no recursion.
    if (QComboBox* box = AbbreviationBox(Row); box && box->currentText() != A) box->setCurrentIndex(box->findText(A));
    const QString d = SetConvAbbrev(ListOf(r->List), A);
    TConvType u = CIllegalConvType;
    if (!d.isEmpty() && DescriptionToConvType(d, u)) {
        const QString base = QLatin1String(r->Base);
        const QString b = UnitDisplayText(base, QString());
        const double f = FactorOf(d, base);
        tvUnitTemplate->item(Row, colConversionFactor)->setText(DecorateFactor(*r, d, FixedFactorText(f)));
        // The parentheses keep a compound unit together as one divisor: MW over MMBtu/h reads
        // MW/(MMBtu/h). Conductivity units such as W/(m*K) are appended as they are.
        tvUnitTemplate->item(Row, colConversionUnit)
            ->setText(FamilyIs(*r, "Conductivity") ? b + QLatin1Char('/') + A : b + QStringLiteral("/(") + A + QLatin1Char(')'));
        tvUnitTemplate->item(Row, colNameOfUnit)->setText(UnitDescriptionText(d));
    }
    UnitsChanged = true;
    // An edited grid no longer matches a template, so the selection is removed. Without FFilling
    // this would run TemplateChosen, which would reset the UnitsChanged flag set just above.
    FFilling = true;
    cbProjectSpecificTemplate->setCurrentIndex(-1);
    FFilling = false;
    if (TSettings* s = Settings()) s->UnitTemplateStr = QStringLiteral("Null");
}

// Loads the chosen template and refills the grid. UnitsChanged is cleared first because
// AddConversionUnitsToTable would otherwise keep the old rows.
void TUnitTemplateform::TemplateChosen()
{
    UnitsChanged = false;
    const int i = cbProjectSpecificTemplate->currentIndex();
    if (i < 0) return;
    TSettings* s = Settings();
    const QString file = cbProjectSpecificTemplate->itemData(i).toString();
    // The file has to be read before the refill, because from index 3 on the grid shows the
    // settings fields. A failed read is reported, and the grid is then filled from the settings as
    // they stand.
    if (s && !file.isEmpty()) {
        try {
            s->ReadPhysSettingsFromFile(file);
        } catch (const std::exception& e) {
            axsShowMessage(QString::fromUtf8(e.what()));
        }
    }
    AddConversionUnitsToTable(i, false);
    if (s) s->SetConversionUnits();
    tvUnitTemplate->resizeColumnsToContents();
}

// Writes the units of the grid into the settings and tells the current alternative. SL may be
// null; otherwise it receives one "key;unit" line per stored row, which SaveAsTemplate writes to
// the file. Headings and rows with an empty box are passed over.
void TUnitTemplateform::SetUnitSettings(QStringList* SL)
{
    TSettings* s = Settings();
    if (!s) return;
    bool first = true;
    for (int i = 0; i < tvUnitTemplate->rowCount(); ++i) {
        QTableWidgetItem* key = tvUnitTemplate->item(i, colBaseUnit);
        QComboBox* box = AbbreviationBox(i);
        const TUnitRow* r = key ? RowByKey(key->text()) : nullptr;
        if (!r || !box || box->currentText().isEmpty()) continue;
        // The template kind is set once, at the first usable row, so a grid without such rows
        // leaves it untouched. Indexes 0 to 2 are cast directly, which ties the enumeration to the
        // order of the template box; no selection or a later entry means user defined.
        if (first) {
            first = false;
            const int t = cbProjectSpecificTemplate->currentIndex();
            s->UnitTemplate = t >= 0 && t <= 2 ? TUnitTemplate(t) : tutUserDefined;
        }
        const QString a = box->currentText();
        // Energy and power store the box text as it is; the other families store the unit
        // description that belongs to the abbreviation.
        const QString value = EnergyOrPower(*r) ? a : SetConvAbbrev(ListOf(r->List), a);
        s->*r->Field = value;
        if (SL) SL->append(QLatin1String(r->Key) + QLatin1Char(';') + value);
    }
    // Runs after the loop so that it sees all the new fields, and before the alternative is told
    // of the change.
    s->SetConversionUnits();
    if (TKVMain* alt = CurrentKVMain()) alt->HandleConversionUnitChange(OldConversionUnits);
}

// Cuts the boxes off from this form, so a later choice in them no longer reaches
// AbbreviationChanged. The boxes keep their texts, and a new fill creates connected ones.
void TUnitTemplateform::Close()
{
    for (int i = 0; i < tvUnitTemplate->rowCount(); ++i)
        if (QComboBox* box = AbbreviationBox(i)) box->disconnect(this);
}

// Asks for a name, applies the grid to the settings and writes it as a template file. Answers
// false when the user cancels or declines to overwrite, when the name is refused or when writing
// fails.
bool TUnitTemplateform::SaveAsTemplate()
{
    QDir().mkpath(TemplateInitialDir);
    QString name;
    if (!GetQelDialogs()->InputQuery(TrUnits("Template Name"), TrUnits("New Template"), name)) return false;
    // The name becomes a file name in the template folder and nowhere else.
    if (!IsValidUserTemplateName(name)) {
        axsShowMessage(TrUnits("The template name \"%1\" cannot be used: it may not be empty nor contain \"/\", \"\\\" or \"..\".")
                           .arg(name));
        return false;
    }
    // The parts are joined without a separator, so TemplateInitialDir must end with one.
    const QString fileName = TemplateInitialDir + name + QStringLiteral(".txt");
    if (QFile::exists(fileName)
        && axsMessageDlg(TrUnits("Template already exists. Do you wish to overwrite it ?"), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return false;
    QStringList lines;
    // Collects the lines and applies the units in the same call, so the settings already hold them
    // when the file is written.
    SetUnitSettings(&lines);
    try {
        WriteWholeFile(fileName, TemplateFileBytes(lines));
    } catch (const EWholeFileError& e) {
        axsShowMessage(TrUnits("Cannot write file \"%1\". %2").arg(fileName, e.Reason()));
        return false;
    }
    if (TSettings* s = Settings()) {
        s->UpdateProjectPhysTemplate(3, name);
        // The index of the new template goes straight to FillTemplateCombo, which selects it
        // without loading the file again.
        const int32_t index = s->PopulatecbSelectTemplate(name);
        FillTemplateCombo(index);
    }
    // The grid now equals the saved template, so a later fill may replace its rows.
    UnitsChanged = false;
    return true;
}

// A default must be a named template. Units that belong to none are therefore saved first, and a
// cancelled save leaves the default as it was.
void TUnitTemplateform::SetAsDefaultTemplate()
{
    TSettings* s = Settings();
    if (!s) return;
    if (cbProjectSpecificTemplate->currentIndex() < 0 && !SaveAsTemplate()) return;
    // Read again because SaveAsTemplate may have selected the new entry; without a selection there
    // is nothing to set.
    const int i = cbProjectSpecificTemplate->currentIndex();
    if (i < 0) return;
    // The first three entries are passed by their displayed text, later ones by the template name
    // in the item data.
    const QString name = i <= 2 ? cbProjectSpecificTemplate->currentText() : cbProjectSpecificTemplate->itemData(i).toString();
    s->UpdateDefaultPhysTemplate(i, name);
    ShowDefaultTemplate();
}

}  // namespace kx
