/*
 * Edits one payment or emission. Selection() gathers the selectors into one record, from which the
 * formula text is built. GetData fills the lists, choosing entries named in the stored formula,
 * and then runs the central refresh, cboPaymentConcernVer2PropertiesChange, which later selector
 * changes run too. FormToPaymentData writes the widgets into a working copy, from which the
 * currency label is worked out, or through SetData into the item itself. Flags hold the handlers
 * back while lists are filled, so the order of steps matters. For a group the editor is hidden and
 * new entries can be added instead.
 */
#include "ecoforms/ui/Economy.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "economy/EcoDataCalc.h"
#include "economy/PaymentFormula.h"
#include "formula/FunctionList.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/QELDialogs.h"
#include "foundation/ui/QELStyleDM.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StorageDataCalc.h"

#include <QtGui/QAction>
#include <algorithm>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// The separator lines are ordinary entries that can be chosen, so code reading the concern must
// allow for this value: Concern() turns it into the import, and cbAdvancedClick unticks the
// advanced box.
constexpr int kSeparator = -1;
const char* const kSeparatorText = "--------------------";

// The concern list: text and carried value (kSeparator for the separator lines).
const std::pair<const char*, int> kConcerns[] = {
    {"Export", pctExport},        {"Import", pctImport},        {kSeparatorText, kSeparator},
    {"Energy conversion unit", pctConversionUnit}, {"Storage", pctStorage},      {"Demand", pctDemand},
    {kSeparatorText, kSeparator}, {"Fixed payment", pctFixed},  {"User defined", pctUserDefined}};

QComboBox* Combo(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* l = new QLabel(Text, Parent);
    l->setObjectName(QLatin1String(Name));
    return l;
}

// The first entry carrying Value; -1 when none does.
int FindValue(const QComboBox* Box, int Value)
{
    // An entry without a value reads as 0 here, so this is for lists whose entries all carry
    // numbers.
    for (int i = 0; i < Box->count(); ++i)
        if (Box->itemData(i).toInt() == Value) return i;
    return -1;
}

QString CurrentText(const QComboBox* Box) { return Box->currentIndex() >= 0 ? Box->currentText() : QString(); }

// The time of a blank date edit: the edit shows its minimum as blank.
const QDate kBlankDate(1899, 12, 30);

// A payment nobody has told yet what it concerns: the new item's first concern, the
// import, and no formula but the placeholder "1".
bool NewPayment(const TEconomyData& Item)
{
    // Both parts are needed: a payment with another concern or with a real formula has been worked
    // on and must keep its choices. An import with the formula " 1 " still counts as new, because
    // the text is trimmed first.
    const QString formula = Item.PaymentSelectFormular().trimmed();
    return Item.PaymentType() == ptPayment && Item.PaymentConcernType() == pctImport &&
           (formula.isEmpty() || formula == QLatin1String("1"));
}

// Whether Node lies below the economy's first node, the revenues.
bool BelowRevenues(TKVMain& Alt, TKVSubData* Node)
{
    // The walk starts at Node itself and climbs from owner to owner. If the economy node or its
    // first child is missing, the loop does not run and the answer is false, so a new payment is
    // then offered as an import.
    TKVBaseData* economy = Alt.GetDataLevel0(800);
    const TKVBaseData* revenues = economy ? Alt.GetData(economy, 0) : nullptr;
    for (TKVSubData* n = Node; n && revenues; n = n->GetOwner())
        if (n->BaseData() == revenues) return true;
    return false;
}

// The market a revenue is first offered to sell on: the first of Names whose carrier a
// unit of the project gives out, else the first electricity market, else the first.
int SoldMarketIndex(const QStringList& Names, const TPriorityPeriodsCalc& Markets)
{
    // Collects the output carriers of all units. A carrier given out by two units appears twice,
    // which does no harm since the list is only searched.
    std::vector<uint32_t> produced;
    if (TEnergyPlantCalc* units = GetEnergyPlantCalc()) {
        TObjectStringList sl;
        units->EnergyPlantNamesWithObject(sl);
        for (int32_t i = 0; i < sl.Count(); ++i)
            for (uint32_t fuel : units->OutputFuelsFromUID(reinterpret_cast<TKVBaseData*>(sl.Objects[i])->UniqueID()))
                produced.push_back(fuel);
    }
    // Gives the position of the first market whose carrier passes the test, or -1. A name the
    // market list does not know yields null and is passed over.
    auto first = [&](auto Sold) {
        for (int i = 0; i < Names.size(); ++i)
            if (const TPriorityPeriods* m = Markets.DataNameToData(Names[i]); m && Sold(m->FuelId())) return i;
        return -1;
    };
    int i = first([&](uint32_t Fuel) { return std::find(produced.begin(), produced.end(), Fuel) != produced.end(); });
    if (i < 0) i = first([](uint32_t Fuel) { return Fuel == kElectricityFuelID; });
    // Turns "none found" into the first entry. With markets for gas, heat and electricity and a
    // unit giving out heat, the result is 1; with no units it is 2, the electricity market; with
    // no electricity market either it is 0. An empty list of names gives 0 as well, so the caller
    // checks for that first.
    return std::max(i, 0);
}

}  // namespace

// Gives -1 when there are no settings yet, so callers need no null test of their own.
int32_t SelectedModuleCode()
{
    const TSettings* s = Settings();
    return s ? s->GetSelectedModule() : -1;
}

// Builds the whole window once; GetData later fills and shows what suits the item. The working
// copy FMylocData is created before the body runs, because the refresh handlers connected here
// write into it.
TEconomy::TEconomy(QWidget* parent) : TKVBaseSiteForm(parent), FMylocData(std::make_unique<TEconomyData>())
{
    setObjectName(QStringLiteral("Economy"));
    paTopPanel->show();
    DefName = QStringLiteral("Payment/PaymentGroup");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TEconomy");
    DefDataClassName = QStringLiteral("TEconomyData");
    FNewLevel = false;
    FileExt = QStringLiteral("eco");
    ShowFunctionListEnabled = true;

    auto* body = static_cast<QVBoxLayout*>(gboxBase->layout());
    EditBtn->setText(QStringLiteral("Add new payment/payment group"));
    pnlEconomy = new QWidget(gboxBase);
    pnlEconomy->setObjectName(QStringLiteral("pnlEconomy"));
    body->addWidget(pnlEconomy, 1);
    auto* main = new QVBoxLayout(pnlEconomy);
    main->setContentsMargins(0, 0, 0, 0);

    gbUnitSelection = new QGroupBox(QStringLiteral("Unit Selection"), pnlEconomy);
    gbUnitSelection->setObjectName(QStringLiteral("gbUnitSelection"));
    auto* sel = new QGridLayout(gbUnitSelection);
    lblPaymentConcerns = Label(gbUnitSelection, "lblPaymentConcerns", QStringLiteral("Payment concerns"));
    cboPaymentConcernVer2 = Combo(gbUnitSelection, "cboPaymentConcernVer2");
    cboPaymentConcernVer2->setMaxVisibleItems(9);
    lblPaymentConcernMarket = Label(gbUnitSelection, "lblPaymentConcernMarket", QStringLiteral("Payment concern market"));
    cboMarket = Combo(gbUnitSelection, "cboMarket");
    CboDemands = Combo(gbUnitSelection, "CboDemands");
    lblPaymentConcernsPeriod =
        Label(gbUnitSelection, "lblPaymentConcernsPeriod", QStringLiteral("Payment concerns tariff period"));
    cboMarketPeriod = Combo(gbUnitSelection, "cboMarketPeriod");
    lblProductionUnit = Label(gbUnitSelection, "lblProductionUnit", QStringLiteral("Unit"));
    cboProductionUnit = Combo(gbUnitSelection, "cboProductionUnit");
    cboInletOutStores = Combo(gbUnitSelection, "cboInletOutStores");
    lblPaymentType = Label(gbUnitSelection, "lblPaymentType", QStringLiteral("Type"));
    cboConversionDetails = Combo(gbUnitSelection, "cboConversionDetails");
    lblEnergyType = Label(gbUnitSelection, "lblEnergyType", QStringLiteral("Resource"));
    cboEnergyTypes = Combo(gbUnitSelection, "cboEnergyTypes");
    laQunatifiiedBy = Label(gbUnitSelection, "laQunatifiiedBy", QStringLiteral("Quantified by"));
    cboCO2orAmount = Combo(gbUnitSelection, "cboCO2orAmount");
    cbPoolFunctions = new QCheckBox(QStringLiteral("Spotmarket payment"), gbUnitSelection);
    cbPoolFunctions->setObjectName(QStringLiteral("cbPoolFunctions"));
    laSpotmarket = Label(gbUnitSelection, "laSpotmarket", QString());
    laSpotmarket->setWordWrap(true);
    lblFormulaSelectingAmountsInTimesteps = Label(gbUnitSelection, "lblFormulaSelectingAmountsInTimesteps",
                                                  QStringLiteral("Formula selecting amounts in each timestep"));
    teFormular = new QLineEdit(gbUnitSelection);
    teFormular->setObjectName(QStringLiteral("teFormular"));
    lblPricedQuantity = Label(gbUnitSelection, "lblPricedQuantity", QString());
    lblPricedQuantity->setWordWrap(true);
    // The row number moves on with the last widget of a row. The market and demand lists share one
    // cell, and so do the unit and storage lists; the refresh shows at most one of each pair, so
    // they do not cover each other.
    int r = 0;
    sel->addWidget(lblPaymentConcerns, r, 0);
    sel->addWidget(cboPaymentConcernVer2, r++, 1);
    sel->addWidget(lblPaymentConcernMarket, r, 0);
    sel->addWidget(cboMarket, r, 1);
    sel->addWidget(CboDemands, r++, 1);
    sel->addWidget(lblPaymentConcernsPeriod, r, 0);
    sel->addWidget(cboMarketPeriod, r++, 1);
    sel->addWidget(lblProductionUnit, r, 0);
    sel->addWidget(cboProductionUnit, r, 1);
    sel->addWidget(cboInletOutStores, r++, 1);
    sel->addWidget(lblPaymentType, r, 0);
    sel->addWidget(cboConversionDetails, r++, 1);
    sel->addWidget(lblEnergyType, r, 0);
    sel->addWidget(cboEnergyTypes, r++, 1);
    sel->addWidget(laQunatifiiedBy, r, 0);
    sel->addWidget(cboCO2orAmount, r++, 1);
    sel->addWidget(cbPoolFunctions, r, 0);
    sel->addWidget(laSpotmarket, r++, 1);
    sel->addWidget(lblFormulaSelectingAmountsInTimesteps, r++, 0, 1, 2);
    sel->addWidget(teFormular, r++, 0, 1, 2);
    sel->addWidget(lblPricedQuantity, r++, 0, 1, 2);
    sel->setColumnStretch(1, 1);
    main->addWidget(gbUnitSelection);

    gbPriceperUnit = new QGroupBox(QStringLiteral("Price per Unit"), pnlEconomy);
    gbPriceperUnit->setObjectName(QStringLiteral("gbPriceperUnit"));
    auto* price = new QHBoxLayout(gbPriceperUnit);
    cbPricePerUnit = new QCheckBox(gbPriceperUnit);
    cbPricePerUnit->setObjectName(QStringLiteral("cbPricePerUnit"));
    // The shared four-decimal number field: an entry that is no number is refused with a
    // message naming the field, and the price stays.
    edPricePerUnit = static_cast<TQELNumberEdit*>(kAloDM().CreateEditor(QStringLiteral("eFloat_4"), gbPriceperUnit));
    edPricePerUnit->setObjectName(QStringLiteral("edPricePerUnit"));
    edPricePerUnit->SetFieldName(gbPriceperUnit->title());
    cbTSSymbols = Combo(gbPriceperUnit, "cbTSSymbols");
    // It takes the number field's place for a price of a series, and its name.
    cbTSSymbols->setAccessibleName(gbPriceperUnit->title());
    lblCurrency = Label(gbPriceperUnit, "lblCurrency", QStringLiteral("<currency unit>"));
    lblCurrency->setFixedWidth(112);
    oedUserDefinedUnit = new QLineEdit(gbPriceperUnit);
    oedUserDefinedUnit->setObjectName(QStringLiteral("oedUserDefinedUnit"));
    oedUserDefinedUnit->setPlaceholderText(QStringLiteral("<Unit>"));
    cbFixedOrVariable = Combo(gbPriceperUnit, "cbFixedOrVariable");
    cbFixedOrVariable->addItems({QStringLiteral("Fixed monthly price"), QStringLiteral("Variable monthly price")});
    price->addWidget(cbPricePerUnit);
    price->addWidget(edPricePerUnit, 1);
    price->addWidget(cbTSSymbols, 1);
    price->addWidget(lblCurrency);
    price->addWidget(oedUserDefinedUnit);
    price->addWidget(cbFixedOrVariable);
    main->addWidget(gbPriceperUnit);

    gbIncludeInStrategy = new QGroupBox(QStringLiteral("Include in operation strategy"), pnlEconomy);
    gbIncludeInStrategy->setObjectName(QStringLiteral("gbIncludeInStrategy"));
    auto* strat = new QHBoxLayout(gbIncludeInStrategy);
    cbInCludeInNPO = new QCheckBox(QStringLiteral("Payment included in operation strategy calculation"), gbIncludeInStrategy);
    cbInCludeInNPO->setObjectName(QStringLiteral("cbInCludeInNPO"));
    cbInCludeInNPO->setChecked(true);
    strat->addWidget(cbInCludeInNPO);
    main->addWidget(gbIncludeInStrategy);

    gbDevelopmentOfUnitPrice = new QGroupBox(QStringLiteral("Development of Unit Price"), pnlEconomy);
    gbDevelopmentOfUnitPrice->setObjectName(QStringLiteral("gbDevelopmentOfUnitPrice"));
    auto* dev = new QGridLayout(gbDevelopmentOfUnitPrice);
    rgrDevelopmentOfUnitPrice = new QWidget(gbDevelopmentOfUnitPrice);
    rgrDevelopmentOfUnitPrice->setObjectName(QStringLiteral("rgrDevelopmentOfUnitPrice"));
    auto* radios = new QVBoxLayout(rgrDevelopmentOfUnitPrice);
    DevelopmentButtons = new QButtonGroup(this);
    int id = 0;
    // The ids 0, 1 and 2 are cast to and from TIndexDevelopment in GetData and FormToPaymentData,
    // so the order of these texts must follow that enumeration.
    for (const char* t : {"Increased with inflation", "Constant", "Following an Index"}) {
        auto* b = new QRadioButton(QLatin1String(t), rgrDevelopmentOfUnitPrice);
        radios->addWidget(b);
        DevelopmentButtons->addButton(b, id++);
    }
    laInFlationInformation = Label(gbDevelopmentOfUnitPrice, "laInFlationInformation", QString());
    laInFlationInformation->setWordWrap(true);
    gbIndexSpecification = new QGroupBox(QStringLiteral("Index Settings"), gbDevelopmentOfUnitPrice);
    gbIndexSpecification->setObjectName(QStringLiteral("gbIndexSpecification"));
    auto* idx = new QGridLayout(gbIndexSpecification);
    cboIndexSpecification = Combo(gbIndexSpecification, "cboIndexSpecification");
    idx->addWidget(cboIndexSpecification, 0, 0, 1, 2);
    idx->addWidget(new QLabel(QStringLiteral("Adjustment frequency"), gbIndexSpecification), 1, 0, 1, 2);
    rgrAdjustmentFrequency = new QButtonGroup(this);
    id = 0;
    // Here too the id doubles as the stored value, this time of TIndexUpdateFrequency: reordering
    // the texts would change the meaning of saved payments.
    for (const char* t : {"Annual", "Monthly"}) {
        auto* b = new QRadioButton(QLatin1String(t), gbIndexSpecification);
        idx->addWidget(b, 2, id);
        rgrAdjustmentFrequency->addButton(b, id++);
    }
    cbxEnvirDevelopIndex =
        new QCheckBox(QStringLiteral("Development of amount per unit over the years"), gbDevelopmentOfUnitPrice);
    cbxEnvirDevelopIndex->setObjectName(QStringLiteral("cbxEnvirDevelopIndex"));
    cboIndexSpecificationEnv = Combo(gbDevelopmentOfUnitPrice, "cboIndexSpecificationEnv");
    dev->addWidget(rgrDevelopmentOfUnitPrice, 0, 0);
    dev->addWidget(laInFlationInformation, 0, 1);
    dev->addWidget(gbIndexSpecification, 1, 0, 1, 2);
    dev->addWidget(cbxEnvirDevelopIndex, 2, 0);
    dev->addWidget(cboIndexSpecificationEnv, 2, 1);
    dev->setColumnStretch(1, 1);
    main->addWidget(gbDevelopmentOfUnitPrice);

    cbAdvanced = new QCheckBox(QStringLiteral("Advanced"), pnlEconomy);
    cbAdvanced->setObjectName(QStringLiteral("cbAdvanced"));
    main->addWidget(cbAdvanced);
    gbAdvanced = new QGroupBox(pnlEconomy);
    gbAdvanced->setObjectName(QStringLiteral("gbAdvanced"));
    auto* adv = new QVBoxLayout(gbAdvanced);
    pnlPaymentPeriod = new QWidget(gbAdvanced);
    pnlPaymentPeriod->setObjectName(QStringLiteral("pnlPaymentPeriod"));
    auto* per = new QHBoxLayout(pnlPaymentPeriod);
    per->setContentsMargins(0, 0, 0, 0);
    // A date edit shows its special text when it stands at its minimum, so the minimum date serves
    // as "no date". The text is a space because Qt treats an empty one as no special text at all.
    auto dateEdit = [&](const char* Name) {
        auto* e = new QDateEdit(pnlPaymentPeriod);
        e->setObjectName(QLatin1String(Name));
        e->setCalendarPopup(true);
        e->setMinimumDate(kBlankDate);
        e->setSpecialValueText(QStringLiteral(" "));
        e->setDate(kBlankDate);
        return e;
    };
    opfRestrictionPeriodFrom = dateEdit("opfRestrictionPeriodFrom");
    opfRestrictionPeriodTo = dateEdit("opfRestrictionPeriodTo");
    per->addWidget(new QLabel(QStringLiteral("Period: "), pnlPaymentPeriod));
    per->addWidget(opfRestrictionPeriodFrom);
    per->addWidget(new QLabel(QStringLiteral("to"), pnlPaymentPeriod));
    per->addWidget(opfRestrictionPeriodTo);
    per->addStretch();
    adv->addWidget(pnlPaymentPeriod);
    pnlPaymentDelayed = new QWidget(gbAdvanced);
    pnlPaymentDelayed->setObjectName(QStringLiteral("pnlPaymentDelayed"));
    auto* del = new QHBoxLayout(pnlPaymentDelayed);
    del->setContentsMargins(0, 0, 0, 0);
    cboPaymentDelayed = Combo(pnlPaymentDelayed, "cboPaymentDelayed");
    del->addWidget(new QLabel(QStringLiteral("Payment Delayed:"), pnlPaymentDelayed));
    del->addWidget(cboPaymentDelayed);
    del->addStretch();
    adv->addWidget(pnlPaymentDelayed);
    pnlMissingPayment = new QWidget(gbAdvanced);
    pnlMissingPayment->setObjectName(QStringLiteral("pnlMissingPayment"));
    auto* miss = new QHBoxLayout(pnlMissingPayment);
    miss->setContentsMargins(0, 0, 0, 0);
    lblMissingPayment = Label(pnlMissingPayment, "lblMissingPayment", QStringLiteral("Missing Payment"));
    opfMissingPayment = new QDoubleSpinBox(pnlMissingPayment);
    opfMissingPayment->setObjectName(QStringLiteral("opfMissingPayment"));
    opfMissingPayment->setDecimals(0);
    opfMissingPayment->setGroupSeparatorShown(true);
    opfMissingPayment->setRange(-1e15, 1e15);
    opfMissingPayment->setButtonSymbols(QAbstractSpinBox::NoButtons);
    lblCurrency2 = Label(pnlMissingPayment, "lblCurrency2", QString());
    miss->addWidget(lblMissingPayment);
    miss->addWidget(opfMissingPayment);
    miss->addWidget(lblCurrency2);
    miss->addStretch();
    adv->addWidget(pnlMissingPayment);
    main->addWidget(gbAdvanced);
    main->addStretch();
    gbAdvanced->hide();

    AddFunctionEdits({TFunctionEdit::Create(FlEco, teFormular)});

    // The item menu's two add commands.
    Insertnewpayment1 = PopupMenu()->addAction(QStringLiteral("&Add new payment"));
    Insertnewpayment1->setObjectName(QStringLiteral("Insertnewpayment1"));
    connect(Insertnewpayment1, &QAction::triggered, this, [this] { Insertnewpayment1Click(); });
    Insertnewpaymentgroup1 = PopupMenu()->addAction(QStringLiteral("Add new payment &group"));
    Insertnewpaymentgroup1->setObjectName(QStringLiteral("Insertnewpaymentgroup1"));
    connect(Insertnewpaymentgroup1, &QAction::triggered, this, [this] { Insertnewpaymentgroup1Click(); });
    if (QAction* add = MenuItem(QStringLiteral("AddItem"))) add->setVisible(false);
    // The button drops the item menu down beneath itself: the point (0, height) is its lower left
    // corner, converted to screen coordinates.
    connect(EditBtn, &QPushButton::clicked, this, [this] {
        PopupMenuPopup(nullptr);
        if (QMenu* m = BarPopupMenu()) m->popup(EditBtn->mapToGlobal(QPoint(0, EditBtn->height())));
    });

    // textChanged also fires for setText, so the line below the formula follows typed text and
    // built text alike.
    connect(teFormular, &QLineEdit::textChanged, this, [this] { UpdatePricedQuantity(); });
    // Every selector refreshes the formula.
    auto refresh = [this] { cboPaymentConcernVer2PropertiesChange(); };
    // currentIndexChanged fires for changes made in code as well as by the user. Filling a list
    // therefore calls the refresh many times, and the refresh relies on its own flags to ignore
    // those calls.
    connect(cboPaymentConcernVer2, &QComboBox::currentIndexChanged, this, refresh);
    connect(CboDemands, &QComboBox::currentIndexChanged, this, refresh);
    connect(cboConversionDetails, &QComboBox::currentIndexChanged, this, refresh);
    connect(cboCO2orAmount, &QComboBox::currentIndexChanged, this, refresh);
    connect(cboProductionUnit, &QComboBox::currentIndexChanged, this, refresh);
    connect(cboMarketPeriod, &QComboBox::currentIndexChanged, this, refresh);
    connect(cbPricePerUnit, &QCheckBox::toggled, this, refresh);
    // FillResourceList clears and refills this list in the middle of a refresh; the flag stops
    // those changes from asking for another one.
    connect(cboEnergyTypes, &QComboBox::currentIndexChanged, this, [this, refresh] {
        if (PopulatingEnergyTypes) return;
        refresh();
    });
    // The market goes by way of the period list, which has to match the new market before the
    // formula is built. That method ends with the refresh, so no second connection is needed.
    connect(cboMarket, &QComboBox::currentIndexChanged, this, [this] { cboMarketPropertiesEditValueChanged(); });
    connect(cboInletOutStores, &QComboBox::currentIndexChanged, this, [this] { cboMarketPropertiesEditValueChanged(); });
    connect(cbFixedOrVariable, &QComboBox::currentIndexChanged, this, [this] { cbFixedOrVariablePropertiesChange(); });
    connect(cbTSSymbols, &QComboBox::currentIndexChanged, this, [this] { cbFixedOrVariablePropertiesChange(); });
    // clicked, unlike toggled, is not sent when the code itself sets the box. The refresh can
    // therefore untick it without being called back as if the user had done so.
    connect(cbPoolFunctions, &QCheckBox::clicked, this, [this] { cbPoolFunctionsClick(true); });
    connect(DevelopmentButtons, &QButtonGroup::idClicked, this, [this] { rgrDevelopmentOfUnitPriceClick(); });
    connect(cbxEnvirDevelopIndex, &QCheckBox::toggled, this,
            [this](bool On) { cboIndexSpecificationEnv->setVisible(On && IsEmission()); });
    // toggled is used here on purpose of its wider reach: it also fires when GetData sets the box,
    // so the advanced fields follow a loaded item too.
    connect(cbAdvanced, &QCheckBox::toggled, this, [this] { cbAdvancedClick(); });
    connect(cboPaymentDelayed, &QComboBox::currentIndexChanged, this,
            [this](int I) { pnlMissingPayment->setVisible(I > 0); });
}

// FMylocData is held by a unique_ptr, whose deletion needs the complete TEconomyData type, which
// is known here.
TEconomy::~TEconomy() = default;

// Looked up afresh on each call. The result is null when the window's data is no payment item,
// which is why the callers test it.
TEconomyData* TEconomy::Item() const { return dynamic_cast<TEconomyData*>(Data()); }

bool TEconomy::IsPaymentOrEmission() const
{
    const TEconomyData* e = Item();
    return e && (e->PaymentType() == ptPayment || e->PaymentType() == ptEnvironment);
}

bool TEconomy::IsEmission() const
{
    const TEconomyData* e = Item();
    return e && e->PaymentType() == ptEnvironment;
}

// Returns a usable concern in every case: with nothing chosen, or with a separator line chosen,
// the import stands in.
TPaymentConcernType TEconomy::Concern() const
{
    const int v = cboPaymentConcernVer2->currentIndex() >= 0 ? cboPaymentConcernVer2->currentData().toInt() : kSeparator;
    return v == kSeparator ? pctImport : TPaymentConcernType(v);
}

// A snapshot of the selectors, and the input for the formula builder. Lists without a choice give
// empty names. Index 0 of the period list means all periods and leaves Period empty.
TPaymentSelection TEconomy::Selection() const
{
    TPaymentSelection s;
    s.Concern = Concern();
    // Detail falls back to the input when nothing is chosen; DetailChosen lets the callers tell
    // that fallback from a real choice of "Input".
    s.DetailChosen = cboConversionDetails->currentIndex() >= 0;
    s.Detail = s.DetailChosen ? TConversionDetailType(cboConversionDetails->currentData().toInt()) : cdtInput;
    // Anything but the second entry counts as the amount, also when no entry is chosen.
    s.Quantity = cboCO2orAmount->currentIndex() == 1 ? atdCo2 : atdAmount;
    s.Unit = CurrentText(cboProductionUnit);
    s.Storage = CurrentText(cboInletOutStores);
    s.Demand = CurrentText(CboDemands);
    s.Resource = CurrentText(cboEnergyTypes);
    s.Market = CurrentText(cboMarket);
    // The period list holds entries only while a tariff market is chosen.
    if (cboMarketPeriod->currentIndex() > 0) s.Period = cboMarketPeriod->currentText();
    return s;
}

// A TDateTime counts days from 30 December 1899, and 0 stands for no date. 45000 shows 15 March
// 2023; a fraction, the time of day, is cut off.
void TEconomy::SetDateEdit(QDateEdit* Edit, TDateTime Value)
{
    Edit->setDate(Value == 0 ? kBlankDate : kBlankDate.addDays(qint64(Value)));
}

// The reverse of SetDateEdit. A blank edit gives 0, anything else a whole number of days, so 15
// March 2023 gives 45000 again.
TDateTime TEconomy::DateOf(const QDateEdit* Edit) const
{
    if (Edit->date() == kBlankDate || Edit->text().trimmed().isEmpty()) return 0;
    return TDateTime(kBlankDate.daysTo(Edit->date()));
}

// Refills the quantity list for a unit or for a storage and carries the choice over by its value,
// not its position. "Input" survives a change from unit to storage; "Turn ons" is not in the
// shorter list, so FindValue gives -1 and nothing is chosen.
void TEconomy::RebuildQuantityList(bool UnitEntries)
{
    const QString text = CurrentText(cboConversionDetails);
    const int value = cboConversionDetails->currentIndex() >= 0 ? cboConversionDetails->currentData().toInt() : -1;
    // Clearing the list and adding the first entry both change the index and would start a
    // refresh. The new choice is set silently too, so the caller has to read Selection() again.
    const QSignalBlocker block(cboConversionDetails);
    cboConversionDetails->clear();
    cboConversionDetails->addItem(QStringLiteral("Output"), int(cdtOutPut));
    cboConversionDetails->addItem(QStringLiteral("Input"), int(cdtInput));
    if (UnitEntries) {
        cboConversionDetails->addItem(QStringLiteral("Hours of operation"), int(cdtHoursOfProduction));
        cboConversionDetails->addItem(QStringLiteral("Full Load hours"), int(cdtFullLoadHours));
        cboConversionDetails->addItem(QStringLiteral("Turn ons"), int(cdtTurnOns));
        cboConversionDetails->addItem(QStringLiteral("Turn offs"), int(cdtTurnOffs));
    }
    // A quantity of a unit that a storage does not have is cleared.
    cboConversionDetails->setCurrentIndex(value >= 0 && !text.isEmpty() ? FindValue(cboConversionDetails, value) : -1);
}

// Offers the carriers that fit the present selection and picks one of them. It runs on loading and
// in each refresh, because the unit and the quantity decide what belongs in the list.
void TEconomy::FillResourceList()
{
    if (PopulatingEnergyTypes) return;
    PopulatingEnergyTypes = true;
    const QString remembered = CurrentText(cboEnergyTypes);
    cboEnergyTypes->clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const TPaymentSelection s = Selection();
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // For the input or output of a chosen unit the list is limited to that unit's own carriers. In
    // other cases, a demand for instance, the project's full list of fuels is offered.
    if (s.Concern == pctConversionUnit && cboProductionUnit->currentIndex() >= 0 && s.DetailChosen &&
        (s.Detail == cdtInput || s.Detail == cdtOutPut) && units) {
        const uint32_t uid = cboProductionUnit->currentData().toUInt();
        // The carrier's id travels with the entry. Without the fuel service its number serves as
        // the text, so the list is still filled.
        for (uint32_t f : s.Detail == cdtInput ? units->InputFuelsFromUID(uid) : units->OutputFuelsFromUID(uid))
            cboEnergyTypes->addItem(fuels ? fuels->UidToDataName(f) : QString::number(f), f);
    } else if (fuels) {
        TObjectStringList sl;
        fuels->FuelNames(sl);
        for (int32_t i = 0; i < sl.Count(); ++i) cboEnergyTypes->addItem(sl.Strings[i], uint32_t(sl.Objects[i]));
    }
    int at = -1;
    // The entry shown before comes first, compared without regard to case, then the first entry
    // named in the stored formula. If neither is found, or there is no usable stored formula, the
    // first entry is taken; an empty list gets no choice.
    if (!FormularError && !FStoredFormula.isEmpty()) {
        for (int i = 0; i < cboEnergyTypes->count() && at < 0; ++i)
            if (cboEnergyTypes->itemText(i).compare(remembered, Qt::CaseInsensitive) == 0) at = i;
        for (int i = 0; i < cboEnergyTypes->count() && at < 0; ++i)
            if (NameInSelectList(FStoredFormula, cboEnergyTypes->itemText(i))) at = i;
    }
    cboEnergyTypes->setCurrentIndex(at >= 0 ? at : (cboEnergyTypes->count() > 0 ? 0 : -1));
    PopulatingEnergyTypes = false;
}

// Loads the item in a fixed order: the stored formula, the lists whose choices are read from it,
// the price, index and restriction fields, the working copy, and last a single refresh. The
// handlers are held back until all of it is in place.
void TEconomy::GetData()
{
    TKVBaseSiteForm::GetData();
    TEconomyData* item = Item();
    if (!item) {
        FormularError = false;
        return;
    }
    // Filling the lists fires their change signals. While this is set the refresh returns at once,
    // so no formula is built from half-filled selectors.
    GetDataInProgress = true;
    TopPanelUpDate(0, false, true);
    const int32_t module = SelectedModuleCode();
    const TPaymentType kind = item->PaymentType();
    const bool payment = kind == ptPayment;
    try {
        // Groups and unknown kinds have no formula or price of their own, so the editor is hidden.
        // The add button is offered for the two group kinds.
        if (kind == ptPaymentGroup || kind == ptEnvironmentGroup || (kind != ptPayment && kind != ptEnvironment)) {
            EditBtn->setVisible(kind == ptPaymentGroup || kind == ptEnvironmentGroup);
            EditBtn->move(232, EditBtn->y());
            teFormular->hide();
            pnlEconomy->hide();
            cboPaymentConcernVer2->hide();
        } else {
            cboPaymentConcernVer2->show();
            // Must be set before the lists are filled: the item stores the chosen names only
            // inside its formula, so market, unit, storage, demand and resource are recovered by
            // searching this text.
            FStoredFormula = FormulaFromStorage(item->PaymentSelectFormular());
            teFormular->setText(FStoredFormula);
            teFormular->show();
            // Status 3 is taken as a formula that could not be understood. The payment is then
            // shown as user defined, and the demand, unit and storage lists make no choice from
            // its text.
            FormularError = item->StatusVal == 3;
            EditBtn->hide();
            lblPaymentConcerns->setVisible(payment);
            cboProductionUnit->hide();
            pnlEconomy->show();

            // A new revenue is first offered as a sale (an export), a new expenditure as a
            // purchase (an import).
            TKVMain* alt = Alternative();
            // All conditions must hold: a readable formula, an untouched payment, and a place
            // below the revenues. A payment that has been worked on is thus not turned into an
            // export.
            const bool newRevenue = !FormularError && NewPayment(*item) && alt && BelowRevenues(*alt, FKVSubData);
            cboPaymentConcernVer2->clear();
            for (const auto& [text, value] : kConcerns) cboPaymentConcernVer2->addItem(QLatin1String(text), value);
            const TPaymentConcernType shown =
                FormularError ? pctUserDefined : newRevenue ? pctExport : item->PaymentConcernType();
            cboPaymentConcernVer2->setCurrentIndex(FindValue(cboPaymentConcernVer2, int(shown)));

            cboConversionDetails->clear();
            // Needs the concern set just above, since that decides whether the hours and turn-on
            // entries exist. The stored quantity is chosen afterwards, and is left blank if the
            // list does not hold it.
            RebuildQuantityList(Concern() == pctConversionUnit);
            cboConversionDetails->setCurrentIndex(FindValue(cboConversionDetails, int(item->ConversionDetailType())));

            cboMarket->clear();
            cboMarketPeriod->clear();
            cboMarketPeriod->hide();
            if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc()) {
                QStringList names;
                markets->ElectricityMarketNames(names, mmtWholesale);
                cboMarket->addItems(names);
                if (!names.isEmpty()) {
                    // A market named in the formula wins. Otherwise a new revenue gets the market
                    // that SoldMarketIndex suggests, and any other payment the first in the list.
                    const QString named = FirstNameInSelectList(names, FStoredFormula);
                    const int first = newRevenue ? SoldMarketIndex(names, *markets) : 0;
                    cboMarket->setCurrentIndex(named.isEmpty() ? first : int(names.indexOf(named)));
                }
            }

            // Has to come before the demands, because a chosen demand looks up its energy type in
            // this list.
            FillResourceList();

            CboDemands->clear();
            if (TDemandCalc* demands = GetDemandCalc()) {
                TObjectStringList sl;
                demands->DemandNames(sl);
                int chosen = -1;
                for (int32_t i = 0; i < sl.Count(); ++i) {
                    CboDemands->addItem(sl.Strings[i], uint32_t(sl.Objects[i]));
                    if (chosen < 0 && NameInSelectList(FStoredFormula, sl.Strings[i])) chosen = i;
                }
                if (chosen >= 0)
                    if (const TDemandData* d = demands->DemandFromUID(uint32_t(sl.Objects[chosen]))) {
                        // MatchFixedString compares the whole text without regard to case. If the
                        // demand's energy type is not in the list, the resource stays as it was.
                        const int f = cboEnergyTypes->findText(d->GetEnergyTypeName(), Qt::MatchFixedString);
                        if (f >= 0) cboEnergyTypes->setCurrentIndex(f);
                    }
                CboDemands->setCurrentIndex(FormularError ? -1 : chosen);
            }

            // Shared by the unit and storage lists: the first entry named in the formula is
            // chosen, else the first entry. When a faulty formula is shown nothing is chosen, so
            // the list does not suggest a unit the formula may not mean.
            auto fillChoice = [&](QComboBox* Box, const TObjectStringList& Sl) {
                Box->clear();
                for (int32_t i = 0; i < Sl.Count(); ++i) Box->addItem(Sl.Strings[i], Sl.Objects[i]);
                int chosen = -1;
                for (int32_t i = 0; i < Sl.Count() && chosen < 0; ++i)
                    if (NameInSelectList(FStoredFormula, Sl.Strings[i])) chosen = i;
                if (chosen < 0 && Sl.Count() > 0) chosen = 0;
                if (FormularError && !FStoredFormula.isEmpty()) chosen = -1;
                Box->setCurrentIndex(chosen);
            };
            {
                // The services hand out pointers to the data objects. The lists carry unique ids
                // instead, which FillResourceList reads back as the unit's id and which stay
                // harmless if an object is deleted while the window is open.
                TObjectStringList sl, ids;
                if (TEnergyPlantCalc* units = GetEnergyPlantCalc()) units->EnergyPlantNamesWithObject(sl);
                for (int32_t i = 0; i < sl.Count(); ++i)
                    ids.Add(sl.Strings[i], reinterpret_cast<TKVBaseData*>(sl.Objects[i])->UniqueID());
                fillChoice(cboProductionUnit, ids);
            }
            {
                TObjectStringList sl, ids;
                if (TStorageDataCalc* stores = GetStorageDataCalc()) stores->StorageInletOutletNamesWithObject(sl);
                for (int32_t i = 0; i < sl.Count(); ++i)
                    ids.Add(sl.Strings[i], reinterpret_cast<TKVBaseData*>(sl.Objects[i])->UniqueID());
                fillChoice(cboInletOutStores, ids);
            }
            // The market's tariff periods now that the market is chosen.
            cboMarketPropertiesEditValueChanged();

            // FormToPaymentData casts the position in this list to TAmountTypeDetails, so the
            // order of the two entries must follow that enumeration.
            cboCO2orAmount->clear();
            cboCO2orAmount->addItem(QStringLiteral("Amount"), 0);
            cboCO2orAmount->addItem(QStringLiteral("CO2 emission"), 1);
            cboCO2orAmount->setCurrentIndex(item->AmountTypeDetails() == atdAmount ? 0
                                            : item->AmountTypeDetails() == atdCo2  ? 1
                                                                                   : -1);

            cboPaymentDelayed->clear();
            cboPaymentDelayed->addItems(PaymentDelayTexts());
            cboPaymentDelayed->setCurrentIndex(0);

            cbPoolFunctions->setChecked(item->PoolFlag());
            cbPricePerUnit->setChecked(item->PricePerUnitFlag());
            gbPriceperUnit->setTitle(payment ? QStringLiteral("Price per Unit") : QStringLiteral("Amount per unit"));
            edPricePerUnit->SetFieldName(gbPriceperUnit->title());
            cbTSSymbols->setAccessibleName(gbPriceperUnit->title());
            cbInCludeInNPO->setChecked(item->IncludeInOperStrategy());

            cbTSSymbols->clear();
            if (TExtCondCalc* ext = GetExtCondCalc()) {
                TObjectStringList sl;
                ext->WeatherSymbols(sl);
                for (int32_t i = 0; i < sl.Count(); ++i) cbTSSymbols->addItem(sl.Strings[i] + QStringLiteral("(_)"));
            }
            // A price is either a series or a number. The series is looked up by its full text,
            // "(_)" included and case observed; a symbol that is not in the list leaves the choice
            // blank. The number field shows 0 for a series.
            if (item->PriceAsTS()) {
                cbFixedOrVariable->setCurrentIndex(1);
                cbTSSymbols->setCurrentIndex(cbTSSymbols->findText(item->PriceAsTSString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
            } else {
                cbFixedOrVariable->setCurrentIndex(0);
                cbTSSymbols->setCurrentIndex(-1);
            }
            edPricePerUnit->SetValue(item->PriceAsTS() ? 0 : double(item->Amount()));
            oedUserDefinedUnit->setText(item->UserdefinedUnit());

            gbDevelopmentOfUnitPrice->setVisible(InvestOrBudgetModule(module));
            rgrDevelopmentOfUnitPrice->setVisible(payment);
            cbxEnvirDevelopIndex->setVisible(!payment);
            if (payment) {
                gbDevelopmentOfUnitPrice->setTitle(QStringLiteral("Development of Unit Price"));
                cboIndexSpecificationEnv->hide();
            } else {
                gbDevelopmentOfUnitPrice->setTitle(QStringLiteral("Development of Amount per Unit"));
                gbIndexSpecification->hide();
                // An emission has just this box instead of the three development buttons, so it is
                // ticked only when an index is both set and followed.
                cbxEnvirDevelopIndex->setChecked(item->IndexID() != 0 && item->IndexDevelopment() == idIndex);
                cboIndexSpecificationEnv->setVisible(cbxEnvirDevelopIndex->isChecked());
            }
            // button() gives null for a stored value without a button, and the earlier choice then
            // stays.
            if (QAbstractButton* b = DevelopmentButtons->button(int(item->IndexDevelopment()))) b->setChecked(true);
            if (QAbstractButton* b = rgrAdjustmentFrequency->button(int(item->IndexUpdateFrequency()))) b->setChecked(true);
            if (payment) gbIndexSpecification->setVisible(item->IndexDevelopment() == idIndex);
            // setChecked does not send idClicked, so the index box and the inflation note have to
            // be brought up to date by hand.
            rgrDevelopmentOfUnitPriceClick();

            // Payments and emissions have separate index lists; the one that belongs to the item's
            // kind is filled.
            QComboBox* indexBox = payment ? cboIndexSpecification : cboIndexSpecificationEnv;
            indexBox->clear();
            if (TExtCondCalc* ext = GetExtCondCalc()) {
                TObjectStringList sl;
                ext->IndexNames(sl);
                for (int32_t i = 0; i < sl.Count(); ++i) indexBox->addItem(sl.Strings[i], uint32_t(sl.Objects[i]));
            }
            int at = -1;
            // For a payment the stored index counts only if its price follows an index. An id that
            // is not found gives the first index in the list, as a ready choice should the user
            // turn the index on.
            if (!payment || item->IndexDevelopment() == idIndex) at = indexBox->findData(item->IndexID());
            indexBox->setCurrentIndex(at >= 0 ? at : (indexBox->count() > 0 ? 0 : -1));

            // Restrictions exist only in the investment and budget modules.
            if (module == 1 || module == 3) item->SetRestrictions(0);
            cbAdvanced->setChecked(item->Restrictions() == 1);
            cbAdvanced->setVisible(payment && InvestOrBudgetModule(module));
            // isHidden tells whether the box itself was hidden. isVisible would also be false
            // while the window is not on screen yet, and the advanced part would then stay closed
            // on loading.
            gbAdvanced->setVisible(!cbAdvanced->isHidden() && cbAdvanced->isChecked());
            // Has to come after the advanced box is set: unticking it runs cbAdvancedClick, which
            // blanks the dates, the delay and the missing payment.
            SetDateEdit(opfRestrictionPeriodFrom, item->StartDate());
            SetDateEdit(opfRestrictionPeriodTo, item->EndDate());
            cboPaymentDelayed->setCurrentIndex(PaymentDelayIndex(item->PaymentDelayed()));
            opfMissingPayment->setValue(item->MissingPayment());
            pnlMissingPayment->setVisible(cboPaymentDelayed->currentIndex() > 0);

            TExtCondCalc* ext = GetExtCondCalc();
            lblMissingPayment->setText(QStringLiteral("Missing Payment") + QStringLiteral(": ") +
                                       (ext ? FormatDateTime(QStringLiteral("dd-mm-yyyy"), ext->CalcStartTime()) : QString()));
            TEconomyDataCalc* eco = GetEconomyDataCalc();
            const QString currency = eco ? eco->GetCurrency() : QString();
            lblCurrency2->setText(currency.isEmpty() ? QStringLiteral("[Currency]") : currency);
        }
    } catch (const std::exception&) {
        // What was filled stays; the working copy and the refresh follow regardless.
    }
    // The working copy lets the refresh apply the form's values and work out the currency label
    // without touching the item before SetData. It gets an id of its own, so that it does not pass
    // for the item.
    FMylocData->Assign(*item);
    FMylocData->SetUniqueID(1);
    FormToPaymentData(*FMylocData);
    // Cleared before the refresh below, which would otherwise return at once and leave the fields'
    // visibility unset.
    GetDataInProgress = false;
    // A payment with a formula keeps it: the selectors need not describe it (an imported
    // or older payment), and only a user's change of a selector rebuilds it. A new payment
    // (no formula or the new item's placeholder) gets the formula its selections give.
    FKeepFormula = !FStoredFormula.isEmpty() && FStoredFormula != TEconomyData().PaymentSelectFormular();
    // The words are kept for UpdatePricedQuantity, which uses them to put the formula into plain
    // language each time its text changes.
    FFormulaWords = BuildFunctionList(FlEco, item, true);
    cboPaymentConcernVer2PropertiesChange();
    // A kept formula that prices something else than its concern says (an import
    // that names the units' input) is the user's: the concern says so rather than naming
    // a market the payment does not price. Left as it is, the payment keeps its concern.
    FShownAsUserDefined = false;
    if (FKeepFormula && IsPaymentOrEmission() && !cboPaymentConcernVer2->isHidden() &&
        ShownPaymentConcern(Concern(), teFormular->text()) != Concern()) {
        // Both are remembered so that FormToPaymentData can tell an untouched payment from one the
        // user has really made user defined.
        FStoredConcern = Concern();
        FShownFormula = teFormular->text();
        // This change starts a refresh of its own. FKeepFormula is still set here, so that refresh
        // adapts the fields but leaves the formula alone.
        cboPaymentConcernVer2->setCurrentIndex(FindValue(cboPaymentConcernVer2, int(pctUserDefined)));
        FShownAsUserDefined = Concern() == pctUserDefined;
    }
    // From here on a change of a selector rebuilds the formula.
    FKeepFormula = false;
    FormularError = false;
    UpdatePricedQuantity();
}

// Shows in words what the formula prices. The line disappears when the formula yields no words,
// when the item is a group, or when the formula field itself is hidden.
void TEconomy::UpdatePricedQuantity()
{
    const QString words = IsPaymentOrEmission() ? PricedQuantityText(teFormular->text(), FFormulaWords) : QString();
    lblPricedQuantity->setText(words.isEmpty() ? QString() : QStringLiteral("Prices: ") + words);
    lblPricedQuantity->setVisible(!words.isEmpty() && !teFormular->isHidden());
}

// The central refresh: it decides from the concern which selectors are shown, rebuilds the formula
// and updates the working copy, the currency label and the spot-market part. It does nothing while
// an item is being loaded, while it is already running, for a group, or without an item.
void TEconomy::cboPaymentConcernVer2PropertiesChange()
{
    if (GetDataInProgress || cboPaymentConcernVer2->isHidden() || FRefreshing || !Item()) return;
    // The steps below change lists and boxes whose signals lead back here; this stops the refresh
    // from calling itself.
    FRefreshing = true;
    try {
        const TPaymentConcernType c = Concern();
        const bool unit = c == pctConversionUnit, store = c == pctStorage;
        cboProductionUnit->setVisible(unit);
        cboInletOutStores->setVisible(store);
        lblProductionUnit->setVisible(unit || store);
        // Done before the first Selection(), since switching between unit and storage can remove
        // the chosen quantity.
        if (unit || store) RebuildQuantityList(unit);
        TPaymentSelection s = Selection();
        // A resource makes sense for what flows into or out of a unit. For hours of operation or
        // turn-ons the resource list is hidden.
        const bool flow = unit && s.DetailChosen && (s.Detail == cdtInput || s.Detail == cdtOutPut);
        cboEnergyTypes->setVisible(c == pctDemand || flow);
        lblEnergyType->setVisible(c == pctDemand || flow);
        FillResourceList();
        CboDemands->setVisible(c == pctDemand);
        cboMarket->setVisible(c == pctImport || c == pctExport);
        lblPaymentType->setVisible(unit || store);
        cboConversionDetails->setVisible(unit || store);

        // Read a second time because FillResourceList may have chosen another resource; the
        // formula must use the one now shown.
        s = Selection();
        if (!FKeepFormula) teFormular->setText(BuildPaymentSelectFormula(s, teFormular->text()));

        TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
        const TPriorityPeriods* market =
            markets && !s.Market.isEmpty() ? markets->DataNameToData(s.Market) : nullptr;
        // Periods exist for markets with fixed tariffs. For a spot market, or with no market
        // found, the period list is hidden.
        const bool tariff = (c == pctImport || c == pctExport) && market && market->MarketType() == mtFixedTariffsAuto;
        cboMarketPeriod->setVisible(tariff);
        lblPaymentConcernsPeriod->setVisible(tariff);
        lblPaymentConcernMarket->setVisible(!cboMarket->isHidden());
        // For the other concerns the formula belongs to the selectors, and typed text would be
        // lost with the next change of one of them.
        teFormular->setReadOnly(c != pctUserDefined);
        // Set before the form is read: FormToPaymentData takes over the user's unit only while
        // this field is not hidden.
        oedUserDefinedUnit->setVisible(c == pctUserDefined);
        // The currency label is worked out from the working copy, so the copy has to receive the
        // new formula and concern first.
        FormToPaymentData(*FMylocData);
        UpdateCurrencyLabel();
        UpdatePricePerUnit();

        // Spot-market payments.
        laSpotmarket->hide();
        cbPoolFunctions->hide();
        // The market list must be in use and the chosen market a spot market. For other concerns a
        // market may still be selected in the hidden list, and it must not count.
        const bool spot = !cboMarket->isHidden() && cboMarket->count() > 0 && market &&
                          market->MarketType() == mtSpotMarketAuto;
        if (spot && !IsEmission() && (c == pctImport || c == pctExport)) {
            cbPoolFunctions->show();
            if (cbPoolFunctions->isChecked()) {
                TExtCondCalc* ext = GetExtCondCalc();
                laSpotmarket->setText(QStringLiteral("(Timeseries: %1, defined in %2)")
                                          .arg(ext ? ext->WeatherUIDToDataName(market->ExternID()) : QString(),
                                               market->GetDataName()));
                laSpotmarket->show();
            }
        } else {
            // A tick left over from a spot market would otherwise be stored as the pool flag of a
            // payment that has none.
            cbPoolFunctions->setChecked(false);
        }
        // Passing false means the method locks or releases the price fields without asking for
        // another refresh.
        cbPoolFunctionsClick(false);
    } catch (const std::exception&) {
        // An error ends the refresh; what was done stays.
    }
    FRefreshing = false;
}

// Decides which price fields are seen. Without the price box all of them are hidden. With it, a
// fixed price shows the number field and a variable one the series list, which takes its place.
// The user's unit appears only for a user-defined concern.
void TEconomy::UpdatePricePerUnit()
{
    const bool p = cbPricePerUnit->isChecked(), e = IsPaymentOrEmission();
    const bool variable = cbFixedOrVariable->currentIndex() == 1;
    lblCurrency->setVisible(p);
    edPricePerUnit->setVisible(p && !(e && variable));
    cbFixedOrVariable->setVisible(p && e);
    cbTSSymbols->setVisible(p && e && variable);
    oedUserDefinedUnit->setVisible(p && Concern() == pctUserDefined);
}

void TEconomy::UpdateCurrencyLabel()
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    lblCurrency->setText(eco ? eco->GetCurrencyUnit(*FMylocData, false, true) : QString());
    // For a user-defined payment the label stands right against the unit field and may take the
    // width it needs. setFixedWidth sets both limits, so both have to be released here.
    if (Concern() == pctUserDefined) {
        lblCurrency->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblCurrency->setMinimumWidth(0);
        lblCurrency->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        lblCurrency->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblCurrency->setFixedWidth(112);
    }
}

// Rebuilds the period list for the chosen market and then refreshes. GetData calls it too, at a
// time when the refresh at the end is held back, just to get the periods in place.
void TEconomy::cboMarketPropertiesEditValueChanged()
{
    const QString market = CurrentText(cboMarket);
    {
        // Keeps the refill quiet. Otherwise adding the first entry would start a refresh that
        // rebuilds the formula, and the period named in it would be gone before it is read below.
        const QSignalBlocker block(cboMarketPeriod);
        if (market.isEmpty()) {
            cboMarketPeriod->clear();
            cboMarketPeriod->hide();
        } else if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc()) {
            const TPriorityPeriods* m = markets->DataNameToData(market);
            cboMarketPeriod->clear();
            if (m && m->MarketType() == mtFixedTariffsAuto) {
                cboMarketPeriod->addItem(QString::fromLatin1(kAllPeriodsText));
                const QStringList periods = TariffPeriodsOfMarket(market);
                cboMarketPeriod->addItems(periods);
                cboMarketPeriod->setCurrentIndex(0);
                // The entry for all periods stands at index 0, so the periods begin at 1. With the
                // periods Day and Night and a formula that names Night, indexOf gives 1 and entry
                // 2 is chosen. If no period is named, all periods stay chosen.
                const QString named = PeriodNamedInFormula(periods, teFormular->text());
                if (!named.isEmpty()) cboMarketPeriod->setCurrentIndex(int(periods.indexOf(named)) + 1);
            }
        }
    }
    cboPaymentConcernVer2PropertiesChange();
}

// Locks the price fields to the market's own series for a spot-market payment and releases them
// otherwise. FromControl is true for a click by the user, which needs a full refresh afterwards;
// the refresh itself passes false.
void TEconomy::cbPoolFunctionsClick(bool FromControl)
{
    if (cbPoolFunctions->isHidden()) {
        gbPriceperUnit->show();
        if (!FromControl) cbPoolFunctions->setChecked(false);
    }
    if (cbPoolFunctions->isChecked()) {
        // A spot-market payment is priced by the market's series, so the price box is ticked and
        // the fields that could contradict it are disabled.
        cbPricePerUnit->setChecked(true);
        cbPricePerUnit->setEnabled(false);
        cbTSSymbols->setEnabled(false);
        TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
        TExtCondCalc* ext = GetExtCondCalc();
        const TPriorityPeriods* m = markets ? markets->DataNameToData(CurrentText(cboMarket)) : nullptr;
        if (m && ext) {
            // The symbol is written in the same form as GetData's entries, with "(_)" added, so
            // that an existing entry is found. A series missing from the list is added at the end,
            // and choosing it by its position works in both cases.
            const QString symbol = ext->WeatherUidToSymbol(m->ExternID()) + QStringLiteral("(_)");
            int at = cbTSSymbols->findText(symbol);
            if (at < 0) {
                cbTSSymbols->addItem(symbol);
                at = cbTSSymbols->count() - 1;
            }
            cbTSSymbols->setCurrentIndex(at);
        }
        cbFixedOrVariable->setEnabled(false);
        // Entry 1 is the variable price. Setting it works although the list is disabled, since
        // that only blocks the user.
        cbFixedOrVariable->setCurrentIndex(1);
        laQunatifiiedBy->hide();
        cboCO2orAmount->hide();
        laSpotmarket->show();
    } else {
        cbPricePerUnit->setEnabled(true);
        cbTSSymbols->setEnabled(true);
        cbFixedOrVariable->setEnabled(true);
        const bool shown = Concern() != pctUserDefined;
        laQunatifiiedBy->setVisible(shown);
        cboCO2orAmount->setVisible(shown);
        laSpotmarket->hide();
    }
    UpdatePricePerUnit();
    // The refresh calls this method in turn with false, so the two do not go round in a circle.
    if (FromControl) cboPaymentConcernVer2PropertiesChange();
}

void TEconomy::cbFixedOrVariablePropertiesChange()
{
    const bool variable = cbFixedOrVariable->currentIndex() == 1;
    // Without a price per unit both fields are hidden by UpdatePricePerUnit and must stay so.
    if (cbPricePerUnit->isChecked()) {
        edPricePerUnit->setVisible(!variable);
        cbTSSymbols->setVisible(variable);
    }
}

void TEconomy::rgrDevelopmentOfUnitPriceClick()
{
    const int d = DevelopmentButtons->checkedId();
    // checkedId() is -1 when no button is chosen, and both parts are then hidden. An emission
    // shows neither, as it has its own index box.
    gbIndexSpecification->setVisible(d == idIndex && !IsEmission());
    laInFlationInformation->setVisible(d == idIncreaseWithInflation && !IsEmission());
    if (d != idIncreaseWithInflation) return;
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    // An id of 0 means that no inflation index has been selected, or that there is no economy
    // service to ask; the warning is shown in both cases.
    const uint32_t inflation = eco ? eco->GetInflationId() : 0;
    if (inflation != 0 && ext)
        laInFlationInformation->setText(ext->IndexUIDToName(inflation) + QStringLiteral(": ") +
                                        QStringLiteral("Is selected as inflation index."));
    else
        laInFlationInformation->setText(
            QStringLiteral("Warning: No index is currently selected as Inflation index (To be selected in Ribbon - "
                           "Project Setup). Inflation is set to zero in calculation"));
}

void TEconomy::cbAdvancedClick()
{
    // A separator line is no concern, so restrictions cannot be turned on for it. The signals are
    // blocked because unticking the box would otherwise call this method again.
    if (cboPaymentConcernVer2->currentIndex() >= 0 && cboPaymentConcernVer2->currentData().toInt() == kSeparator) {
        const QSignalBlocker block(cbAdvanced);
        cbAdvanced->setChecked(false);
    }
    pnlMissingPayment->setVisible(cboPaymentDelayed->currentIndex() > 0);
    if (cboPaymentDelayed->currentIndex() <= 0) opfMissingPayment->setValue(0);
    gbAdvanced->setVisible(cbAdvanced->isChecked() && InvestOrBudgetModule(SelectedModuleCode()));
    // Unticking really clears the restrictions: ticking the box again starts with blank dates and
    // no delay, not with the earlier entries.
    if (!cbAdvanced->isChecked()) {
        SetDateEdit(opfRestrictionPeriodFrom, 0);
        SetDateEdit(opfRestrictionPeriodTo, 0);
        cboPaymentDelayed->setCurrentIndex(0);
        opfMissingPayment->setValue(0);
    }
}

// Copies the widgets into T, which is the working copy during loading and refreshing and the item
// itself in SetData. Fields that do not apply are reset rather than left, so no old series, index
// or restriction stays behind.
void TEconomy::FormToPaymentData(TEconomyData& T)
{
    if (T.PaymentType() != ptPayment && T.PaymentType() != ptEnvironment) return;
    const QString typed = teFormular->text();
    // The formula is kept twice: in its storage form and as the text exactly as typed.
    T.SetPaymentSelectFormular(FormulaToStorage(typed));
    T.SetPaymentSelectFormularError(typed);
    T.SetPoolFlag(cbPoolFunctions->isChecked());
    // With nothing chosen the value T already has is kept.
    if (cboCO2orAmount->currentIndex() >= 0) T.SetAmountTypeDetails(TAmountTypeDetails(cboCO2orAmount->currentIndex()));
    // Shown as the user's only because its concern does not describe the formula: left
    // unchanged, the payment keeps the concern it has.
    const bool untouched = FShownAsUserDefined && Concern() == pctUserDefined && typed == FShownFormula;
    // An import shown as user defined is stored as an import again if nothing was touched. Once a
    // character of the formula is changed, it is stored as user defined.
    T.SetPaymentConcernType(untouched ? FStoredConcern : Concern());
    T.SetConversionDetailType(cboConversionDetails->currentIndex() >= 0
                                  ? TConversionDetailType(cboConversionDetails->currentData().toInt())
                                  : cdtInput);
    if (!cbInCludeInNPO->isHidden()) T.SetIncludeInOperStrategy(cbInCludeInNPO->isChecked());
    if (cbPricePerUnit->isChecked()) {
        T.SetPricePerUnitFlag(true);
        if (cbFixedOrVariable->currentIndex() == 1) {
            T.SetPriceAsTS(true);
            // The amount is set to 1 for a series, whose symbol carries the price, and likewise
            // when there is no price per unit.
            T.SetAmount(1);
            T.SetPriceAsTSString(CurrentText(cbTSSymbols));
        } else {
            T.SetPriceAsTS(false);
            // An entry still being typed is checked first; an untouched field keeps the
            // price exactly as stored.
            if (edPricePerUnit->isModified()) edPricePerUnit->Validate();
            // An empty field counts as 0. The item holds the amount as a float, so long entries
            // are rounded to that precision.
            T.SetAmount(float(edPricePerUnit->Value().value_or(0)));
            T.SetPriceAsTSString(QString());
        }
    } else {
        T.SetPriceAsTS(false);
        T.SetPricePerUnitFlag(false);
        T.SetAmount(1);
        T.SetPriceAsTSString(QString());
    }
    // A hidden unit field leaves the item's unit alone, so switching to another concern and back
    // does not lose it.
    if (!oedUserDefinedUnit->isHidden()) T.SetUserdefinedUnit(oedUserDefinedUnit->text());
    // With no button chosen the id is -1, and qMax turns it into 0, the first of the development
    // kinds. An emission knows just two states, index or constant.
    if (T.PaymentType() == ptPayment)
        T.SetIndexDevelopment(TIndexDevelopment(qMax(0, DevelopmentButtons->checkedId())));
    else
        T.SetIndexDevelopment(cbxEnvirDevelopIndex->isChecked() ? idIndex : idConstant);
    // A delay is stored as the code that PaymentDelayCode gives for the list position; GetData
    // turns it back with PaymentDelayIndex.
    if (cbAdvanced->isChecked()) {
        T.SetRestrictions(1);
        T.SetStartDate(DateOf(opfRestrictionPeriodFrom));
        T.SetEndDate(DateOf(opfRestrictionPeriodTo));
        T.SetPaymentDelayed(PaymentDelayCode(cboPaymentDelayed->currentIndex()));
        T.SetMissingPayment(opfMissingPayment->value());
    } else {
        T.SetRestrictions(0);
        T.SetStartDate(0);
        T.SetEndDate(0);
        T.SetPaymentDelayed(0);
        T.SetMissingPayment(0);
    }
    T.SetIndexUpdateFrequency(TIndexUpdateFrequency(qMax(0, rgrAdjustmentFrequency->checkedId())));
    // The id stays 0 unless the price or amount really follows an index. GetData may preselect the
    // first index in a list that is not in use, and that choice must not be stored.
    uint32_t index = 0;
    if (T.PaymentType() == ptPayment && DevelopmentButtons->checkedId() == idIndex && cboIndexSpecification->count() > 0 &&
        cboIndexSpecification->currentIndex() >= 0)
        index = cboIndexSpecification->currentData().toUInt();
    else if (T.PaymentType() == ptEnvironment && cbxEnvirDevelopIndex->isChecked() &&
             cboIndexSpecificationEnv->count() > 0 && cboIndexSpecificationEnv->currentIndex() >= 0)
        index = cboIndexSpecificationEnv->currentData().toUInt();
    T.SetIndexID(index);
}

void TEconomy::SetData()
{
    TKVBaseSiteForm::SetData();
    // The base class can call the writing off through _Exit; the item then keeps its values.
    if (_Exit) return;
    if (TEconomyData* item = Item()) FormToPaymentData(*item);
}

// Lets the base class object first, then tests the formula of a payment or emission. A false
// result means that one of the two failed. Groups have no formula and pass.
bool TEconomy::CheckDataBeforeClose()
{
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    TEconomyData* item = Item();
    // Also rules out a null item, since IsPaymentOrEmission is false without one; the item is used
    // freely from here on.
    if (!IsPaymentOrEmission()) return true;
    TKXArtExpression expr;
    expr.SetSilent(true);
    // The variables have to be known to the expression before Test, or the names in the formula
    // could not be resolved.
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CreateVariableListPayment(expr);
    expr.SetMndx(0);
    expr.SetDataObj(item);
    // Tested in the storage form, the same text that FormToPaymentData puts into the item.
    const bool ok = expr.Test(FormulaToStorage(teFormular->text()));
    // The flags found while testing are stored whether or not the test succeeded.
    item->SetMiscFlags(expr.MiscFlags());
    return ok;
}

void TEconomy::SetUpMenuLocal()
{
    // The item menu's "Load %s" names what the item's kind adds.
    if (const TEconomyData* e = Item()) {
        const bool emission = e->PaymentType() == ptEnvironment || e->PaymentType() == ptEnvironmentGroup;
        DefName = emission ? QStringLiteral("emission") : QStringLiteral("Payment/PaymentGroup");
        DefNew = QStringLiteral("New");
    }
    // Runs after the names are set, because the base class uses them for the menu texts.
    TKVBaseSiteForm::SetUpMenuLocal();
    const TEconomyData* item = Item();
    if (!item) return;
    QAction* load = MenuItem(QStringLiteral("LoadItem"));
    load->setVisible(true);
    // The commands are shown first and then hidden by kind, since an earlier call for another item
    // may have hidden them. A payment or an emission keeps none of the three, an emission group
    // keeps loading, and a payment group keeps all.
    Insertnewpayment1->setVisible(true);
    Insertnewpaymentgroup1->setVisible(true);
    if (item->PaymentType() == ptPayment || item->PaymentType() == ptEnvironment) {
        load->setVisible(false);
        Insertnewpayment1->setVisible(false);
        Insertnewpaymentgroup1->setVisible(false);
    } else if (item->PaymentType() == ptEnvironmentGroup) {
        Insertnewpayment1->setVisible(false);
        Insertnewpaymentgroup1->setVisible(false);
    }
    if (QAction* add = MenuItem(QStringLiteral("AddItem"))) add->setVisible(false);
}

void TEconomy::LoadItemClick()
{
    if (const TEconomyData* item = Item()) {
        // FNewLevel decides whether the loaded entry goes a level below this node: a payment group
        // takes it in, a payment does not. For emissions the flag stays as it is.
        if (item->PaymentType() == ptPaymentGroup) FNewLevel = true;
        if (item->PaymentType() == ptPayment) FNewLevel = false;
    }
    TKVBaseSiteForm::LoadItemClick();
}

namespace {

// Handed to NewData as a callback for the new node. The internal data is updated before editing
// starts, so that the editor opens on a project that already knows the new entry.
void AfterNewPayment(TKVBaseData*, TKVSubData* Node, void*)
{
    if (TKVMain* alt = CurrentKVMain()) alt->RootDataRegister().UpdateInternalData(0, 0);
    if (DataTreeObservers().StartEdit) DataTreeObservers().StartEdit(Node);
}

}  // namespace

// Adds a payment, an emission or a group of either, depending on the kind of the present item.
// Without an item, a project or a node, or for any other kind, nothing is made.
void TEconomy::AddNew(bool Group)
{
    TEconomyData* item = Item();
    TKVMain* alt = Alternative();
    if (!item || !alt || !FKVSubData) return;
    const TPaymentType kind = item->PaymentType();
    const bool emission = kind == ptEnvironment || kind == ptEnvironmentGroup;
    // A group takes the new entry in as its child; from a single payment or emission it is not
    // added as a child.
    const bool child = kind == ptPaymentGroup || kind == ptEnvironmentGroup;
    if (kind != ptPayment && kind != ptPaymentGroup && kind != ptEnvironment && kind != ptEnvironmentGroup) return;
    // Gives 0 for a payment, 1 for a payment group, 2 for an emission and 3 for an emission group.
    // An emission group with Group false gives 2 + 0 = 2.
    const int32_t subtype = (emission ? 2 : 0) + (Group ? 1 : 0);
    const QString name = Group ? (emission ? QStringLiteral("Emission type") : QStringLiteral("Payment group"))
                               : (emission ? QStringLiteral("Emission") : QStringLiteral("Payment"));
    TKVBaseData* made = alt->NewData(FKVSubData, subtype, child, DefNew, name, DefDataClassName, DefFormClassName,
                                     &AfterNewPayment, nullptr);
    // A single entry made inside a group is opened in a dialog at once. New groups, and entries
    // made from a single payment, are not. NewData may give null, and then there is nothing to
    // open.
    if (made && child && !Group)
        if (TKVSubData* node = alt->GetSubData(made)) alt->StartEditInDlg(node);
}

void TEconomy::Insertnewpayment1Click() { AddNew(false); }
void TEconomy::Insertnewpaymentgroup1Click() { AddNew(true); }

}  // namespace kx
