// The example projects (examples/) give the same figures three ways: built in the started
// program's new project and calculated there; saved with the main window's save and
// opened again (the stored results, and a new calculation); and a copy of the file the
// build made (<build>/examples/) calculated by the program's executable with -QuantTest,
// whose result file Python's ElementTree reads. The figures are those of the result file:
// the demands, the units' consumption and production per carrier, revenues, operation
// expenditures and the bottom line. Where the tests have a reference dispatch of the
// example, its optimum is the example's net cost.
#include "app/QuantTestData.h"
#include "diagram/GraphicalController.h"
#include "diagram/ui/DiagramScene.h"
#include "diagram/ui/DrawLines.h"
#include "diagram/ui/DrawObjects.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ECUCallbackMethods.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUProductionUnit.h"
#include "editors/ui/EUSolarForms.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "examples/SolarHeatPumpPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "sites/TransmissionData.h"
#include "units/EnergyPlant.h"
#include "foundation/KXEventMessagelog.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/StartedPlant.h"
#include "tests/app/TwoSitePlant.h"
#include "tests/support/SystemPython.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace kx {
namespace {

// The figures of one calculated project, by the result file's names ("FuelCon/Gas",
// "ABottomLine", ...), one value per calculation year.
struct TExampleFigures {
    std::map<QString, std::vector<double>> Values;
    QString DemandNotMet;
    bool DataIsModified = false;
};

// The figures as the result file's writer asks them of the current alternative, unrounded.
TExampleFigures InProcessFigures()
{
    TCurrentAlternativeQuantTestSource src;
    TExampleFigures f;
    const int32_t years = src.YearsInCalculation();
    const auto perFuel = [&](const char* Group, double (TQuantTestSource::*Annual)(int32_t, int32_t)) {
        for (int32_t i = 0; i < src.FuelCount(); ++i) {
            std::vector<double> v;
            double sum = 0;
            for (int32_t y = 0; y < years; ++y) sum += v.emplace_back((src.*Annual)(i, y));
            // The file lists a carrier when its years add up to more than 0.
            if (sum > 0) f.Values[QLatin1String(Group) + QLatin1Char('/') + src.FuelName(i).replace(' ', '_')] = v;
        }
    };
    perFuel("ADemands", &TQuantTestSource::AnnualDemand);
    perFuel("FuelCon", &TQuantTestSource::AnnualFuelConsumption);
    perFuel("FuelProd", &TQuantTestSource::AnnualFuelProduction);
    for (int32_t y = 0; y < years; ++y) {
        const double revenues = src.YearRevenues(y), opex = src.YearOperationExpenditures(y);
        f.Values[QStringLiteral("ARevenues")].push_back(revenues);
        f.Values[QStringLiteral("AOperationExpenditures")].push_back(opex);
        f.Values[QStringLiteral("ABottomLine")].push_back(revenues - opex);
    }
    f.DemandNotMet = src.DemandNotMetWarning();
    f.DataIsModified = src.DataIsModified();
    return f;
}

// The result file of -QuantTest as Python's ElementTree reads it; Error when it cannot.
TExampleFigures FileFigures(const QString& Xml, QString& Error)
{
    QProcess py;
    py.start(test::Python3(), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, xml.etree.ElementTree as ET
item = ET.parse(sys.argv[1]).getroot().find('kALOQuantTestDataItem')
values = {}
for path in ('Demands/ADemands', 'EnergyUnits/FuelCon', 'EnergyUnits/FuelProd'):
    for e in item.find(path):
        values[path.split('/')[-1] + '/' + e.tag] = [float(x) for x in e.text.split()]
for tag in ('ARevenues', 'AOperationExpenditures', 'ABottomLine'):
    values[tag] = [float(x) for x in item.find('EconomyResults/' + tag).text.split()]
print(json.dumps({'values': values, 'demand_not_met': item.findtext('DemandNotMet') or '',
                  'modified': item.find('DataIsModified') is not None}))
)"),
                              Xml});
    if (!py.waitForFinished(test::WaitLimitMs) || py.exitCode() != 0) {
        Error = QString::fromUtf8(py.readAllStandardError());
        return {};
    }
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    TExampleFigures f;
    const QJsonObject values = o[QStringLiteral("values")].toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        for (const QJsonValue& v : it.value().toArray()) f.Values[it.key()].push_back(v.toDouble());
    f.DemandNotMet = o[QStringLiteral("demand_not_met")].toString();
    f.DataIsModified = o[QStringLiteral("modified")].toBool();
    return f;
}

// Each figure of Expected in Actual within Tolerance (absolute) plus a relative 1e-9, and
// no figure besides; the differences as text, empty when none.
QString FigureDifferences(const TExampleFigures& Expected, const TExampleFigures& Actual, double Tolerance)
{
    QString d;
    for (const auto& [name, v] : Expected.Values) {
        const auto it = Actual.Values.find(name);
        if (it == Actual.Values.end()) {
            d += QStringLiteral("  %1 missing\n").arg(name);
            continue;
        }
        for (size_t y = 0; y < std::max(v.size(), it->second.size()); ++y) {
            const double a = y < v.size() ? v[y] : NAN, b = y < it->second.size() ? it->second[y] : NAN;
            if (!(std::abs(a - b) <= Tolerance + 1e-9 * std::abs(a)))
                d += QStringLiteral("  %1 year %2: %3 against %4\n").arg(name).arg(y).arg(a, 0, 'f', 3).arg(b, 0, 'f', 3);
        }
    }
    for (const auto& [name, v] : Actual.Values)
        if (!Expected.Values.count(name)) d += QStringLiteral("  %1 only in the second\n").arg(name);
    return d;
}

// The net cost (EUR) of the reference dispatch the tests have for an example; an empty
// function where they have none.
std::function<double(QString& Error)> ReferenceNetCost(const QString& FileName)
{
    const auto cost = [](const QJsonObject& Solved) { return Solved[QStringLiteral("cost")].toDouble(NAN); };
    if (FileName == QLatin1String("DistrictHeating.kxpx"))
        return [cost](QString& Error) {
            return cost(test::SolveDistrictHeatingReference(test::DistrictHeatingProblem({}), Error));
        };
    if (FileName == QLatin1String("TwoSiteHeatLine.kxpx"))
        return [cost](QString& Error) { return cost(test::SolveTwoSiteReference(test::TwoSiteProblem(), Error)); };
    return {};
}

// The figures docs/examples.md gives for an example in its row of the examples' table
// ("revenues", "operation expenditures", "net cost" in EUR, the "gas" and "power" bought
// in MWh, each with one decimal), by the figure each is; Error when the row is missing.
std::map<QString, double> DocumentedFigures(const QString& FileName, QString& Error)
{
    QFile doc(test::DataFile(QStringLiteral("../../docs/examples.md")));
    if (!doc.open(QIODevice::ReadOnly)) {
        Error = doc.fileName() + QStringLiteral(": ") + doc.errorString();
        return {};
    }
    QString row;
    for (const QString& line : QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("| `%1` |").arg(FileName))) row = line;
    if (row.isEmpty()) {
        Error = QStringLiteral("docs/examples.md has no row for ") + FileName;
        return {};
    }
    std::map<QString, double> figures;
    struct TNamed {
        const char* Words;
        const char* Figure;
        const char* Unit;
    };
    const TNamed named[] = {{"revenues", "ARevenues", "EUR"},
                            {"operation expenditures", "AOperationExpenditures", "EUR"},
                            {"net cost", "NetCost", "EUR"},
                            {"gas", "FuelCon/Gas", "MWh"},
                            {"power", "FuelCon/Electricity", "MWh"}};
    for (const auto& [words, figure, unit] : named) {
        const QRegularExpression amount(QLatin1String(words) + QStringLiteral(" ([0-9,]+\\.[0-9]) ") + QLatin1String(unit));
        if (const auto m = amount.match(row); m.hasMatch())
            figures[QLatin1String(figure)] = m.captured(1).remove(QLatin1Char(',')).toDouble();
    }
    return figures;
}

class ExampleProject : public test::TStartedPlantTest, public ::testing::WithParamInterface<QString> {
protected:
    ExampleProject() : TStartedPlantTest(QStringLiteral("example")) {}

    // The example's file as the build made it, copied into a folder of its own.
    QString CopyOfBuiltFile() const
    {
        const QString built = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/") + GetParam();
        EXPECT_TRUE(QFileInfo(built).isFile()) << built.toStdString() << ": the build makes it (kx_example_projects)";
        const QString copy = test::NewTempFolder(QStringLiteral("quanttest")) + QLatin1Char('/') + GetParam();
        EXPECT_TRUE(QFile::copy(built, copy));
        return copy;
    }

    // Calculates the current project as the test calculation does, with no window
    // asking; its figures, and the errors of the run and the event log in Messages.
    TExampleFigures Calculate(TKVMain& Alt, QStringList& Messages)
    {
        const int logged = int(KXEventMessagelog().Lines().size());
        {
            test::TNoModalGuard unattended;
            EXPECT_TRUE(Alt.CalculateQorn()) << Alt.ErrorList().join(QLatin1Char('\n')).toStdString();
        }
        Messages << Alt.ErrorList();
        const QStringList lines = KXEventMessagelog().Lines();
        for (int i = logged; i < lines.size(); ++i)
            if (lines[i].contains(QLatin1String(";Error;"))) Messages << lines[i];
        return InProcessFigures();
    }

    // Prints each unit's heat of the first year (MWh); gives the names of those that made
    // none (in an example every unit has its part to play).
    static QStringList IdleUnits()
    {
        QStringList idle;
        TEnergyPlantCalc* units = GetEnergyPlantCalc();
        const int32_t heat = GetFuelDataCalc()->UIDToNdx(kHeatFuelID);
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const QString name = units->GetProdUnit(u)->GetDataName();
            const double made = units->GetAFuelProduction2(0, u, heat, fctAll);
            std::printf("  %-16s heat %10.1f MWh\n", qPrintable(name), made);
            if (!(made > 0)) idle << name;
        }
        return idle;
    }
};

TEST_P(ExampleProject, GivesTheSameFiguresInProcessAfterSavingAndInTheProgramsTestRun)
{
    const examples::TExample* example = examples::FindExample(GetParam());
    ASSERT_NE(example, nullptr);
    QStringList messages;

    // 1. Built in the new project and calculated at once.
    TExampleFigures built = Calculate(StartWith(example->Build), messages);
    std::printf("[%s] built and calculated\n", qPrintable(GetParam()));
    const QStringList idle = IdleUnits();
    EXPECT_TRUE(idle.isEmpty()) << "units without heat: " << idle.join(", ").toStdString();

    // 2. Saved with the window's save and opened again: the results it was saved with,
    // and those of a new calculation.
    const QString saved = FDir + QLatin1Char('/') + GetParam();
    FForm->SetCurrentFile(saved);
    ASSERT_TRUE(FForm->SaveProject(false));
    test::StopProgram(FForm, FStartup);
    StartWith([](TKVMain&) {});
    ASSERT_TRUE(FForm->LoadProject(saved, false));
    const TExampleFigures stored = InProcessFigures();
    CurrentKVMain()->ForceCalulation = true;
    const TExampleFigures recalculated = Calculate(*CurrentKVMain(), messages);
    test::StopProgram(FForm, FStartup);

    // 3. A copy of the file the build made, calculated by the executable without any display.
    const QString project = CopyOfBuiltFile();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    test::StartProgramWithoutDisplay(p, {QStringLiteral("-QuantTest"), project},
                                     QFileInfo(project).absolutePath() + "/program-settings.kxreg");
    ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    QString error;
    const TExampleFigures file =
        FileFigures(QFileInfo(project).absolutePath() + QLatin1Char('/') + QLatin1String(QuantTestResultXmlName), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const auto first = [](const TExampleFigures& F, const QString& Name) {
        return F.Values.count(Name) ? F.Values.at(Name).at(0) : NAN;
    };
    std::printf("  %-24s %14s %14s %14s %14s\n", "", "built", "opened", "recalculated", "-QuantTest");
    for (const auto& [name, v] : built.Values)
        std::printf("  %-24s %14.1f %14.1f %14.1f %14.1f\n", qPrintable(name), v.at(0), first(stored, name),
                    first(recalculated, name), first(file, name));
    for (const QString& m : messages) std::printf("  message: %s\n", qPrintable(m));

    EXPECT_TRUE(messages.isEmpty()) << "the example calculates with errors";
    ASSERT_FALSE(built.Values.empty());
    // The figures the documentation gives are those the example calculates.
    QString docError;
    const auto documented = DocumentedFigures(GetParam(), docError);
    EXPECT_TRUE(docError.isEmpty()) << docError.toStdString();
    EXPECT_FALSE(documented.empty()) << "docs/examples.md gives no figure of the example";
    for (const auto& [figure, amount] : documented) {
        std::printf("  docs/examples.md: %s %.1f\n", qPrintable(figure), amount);
        const double calculated = figure == QLatin1String("NetCost") ? -built.Values[QStringLiteral("ABottomLine")].at(0)
                                                                     : built.Values[figure].at(0);
        EXPECT_NEAR(calculated, amount, 0.05) << figure.toStdString() << " in docs/examples.md";
    }
    EXPECT_TRUE(built.DemandNotMet.isEmpty()) << built.DemandNotMet.toStdString();
    // Saved and opened, the project keeps its results and calculates to them again, unrounded.
    const QString afterLoad = FigureDifferences(built, stored, 0);
    EXPECT_TRUE(afterLoad.isEmpty()) << "built against opened:\n" << afterLoad.toStdString();
    EXPECT_FALSE(stored.DataIsModified) << "the opened project counts as not calculated";
    const QString again = FigureDifferences(built, recalculated, 0);
    EXPECT_TRUE(again.isEmpty()) << "built against recalculated:\n" << again.toStdString();
    // The executable's result file holds them with one decimal, for a calculated project.
    const QString testRun = FigureDifferences(built, file, 0.05);
    EXPECT_TRUE(testRun.isEmpty()) << "built against -QuantTest:\n" << testRun.toStdString();
    EXPECT_FALSE(file.DataIsModified);
    EXPECT_EQ(file.DemandNotMet, built.DemandNotMet);

    if (const auto reference = ReferenceNetCost(GetParam())) {
        const double optimum = reference(error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const double cost = -built.Values[QStringLiteral("ABottomLine")].at(0);
        std::printf("  net cost %.1f EUR, reference optimum %.1f EUR\n", cost, optimum);
        EXPECT_NEAR(cost, optimum, 1e-4 * optimum) << "against the least-cost dispatch";
    }
}

// The example as the build made it, opened in the started program as a person opens it:
// on every site and the overview each symbol (label included) stands clear of every
// other, every line is drawn between its two symbols, every item of a site has its
// lines, and each site shows the symbol of every site it has a transmission with; each
// unit opens in the editor of its kind with its own figures.
TEST_P(ExampleProject, OpensWithItsDiagramLaidOutAndEachUnitInItsOwnEditor)
{
    const QString project = CopyOfBuiltFile();
    StartWith([](TKVMain&) {});
    ASSERT_TRUE(FForm->LoadProject(project, false));
    TKVMain& alt = *KVMainList().Items(0);
    SetCurrentKVMain(&alt);
    TGraphicalController* gc = GetGraphicalController(&alt);
    ASSERT_NE(gc, nullptr);

    std::vector<TKVBaseData*> sites;
    ForEachNodePreOrder(*alt.SubDataById(350), [&](TKVSubData& n) {
        if (n.GetOwner() && n.BaseData()) sites.push_back(n.BaseData());
    });
    ASSERT_FALSE(sites.empty());
    std::vector<uint32_t> diagrams{0};
    for (TKVBaseData* s : sites) diagrams.push_back(s->UniqueID());
    const auto formOf = [&](uint32_t SiteId) {
        return dynamic_cast<TGraphicalPresenterForm*>(gc->GetPresenterFormBySiteId(SiteId));
    };
    for (uint32_t id : diagrams) {
        TGraphicalPresenterForm* f = formOf(id);
        ASSERT_NE(f, nullptr) << "diagram " << id;
        f->Scene().ApplyPendingResizes();
        const QList<TGraphicalComponent*>& comps = f->Components();
        EXPECT_GE(comps.size(), id == 0 ? qsizetype(sites.size()) : qsizetype(3)) << "diagram " << id;
        for (qsizetype i = 0; i < comps.size(); ++i) {
            const TSolidWithText* a = f->ObjectOf(comps[i]);
            ASSERT_NE(a, nullptr) << comps[i]->Name().toStdString();
            for (qsizetype k = i + 1; k < comps.size(); ++k) {
                const TSolidWithText* b = f->ObjectOf(comps[k]);
                ASSERT_NE(b, nullptr);
                EXPECT_FALSE(a->BoundsRect().intersects(b->BoundsRect()))
                    << "diagram " << id << ": " << comps[i]->Name().toStdString() << " covers "
                    << comps[k]->Name().toStdString();
            }
            // A site's items are all joined to the plant; the overview's sites by the line.
            if (id != 0 || sites.size() > 1) {
                EXPECT_FALSE(comps[i]->Connections().isEmpty())
                    << "diagram " << id << ": " << comps[i]->Name().toStdString() << " has no line";
            }
        }
        for (TGraphicalConnection* c : f->ConnectionList()) {
            const TConnector* l = f->ObjectOf(c);
            ASSERT_NE(l, nullptr) << "diagram " << id << ": a line not drawn";
            EXPECT_TRUE(l->isVisible());
            EXPECT_TRUE(l->Connection1() && l->Connection2()) << "diagram " << id << ": a line without its ends";
            EXPECT_FALSE(l->BoundsRect().isEmpty());
        }
    }
    ForEachNodePreOrder(*alt.SubDataById(375), [&](TKVSubData& n) {
        const auto* t = dynamic_cast<const TTransmissionData*>(n.BaseData());
        if (!t) return;
        for (const auto& [on, other] : {std::pair{t->SiteA(), t->SiteB()}, std::pair{t->SiteB(), t->SiteA()}}) {
            TGraphicalPresenterForm* f = formOf(on);
            ASSERT_NE(f, nullptr);
            bool shown = false;
            for (const TGraphicalComponent* c : f->Components())
                shown = shown || (c->Data() && c->Data()->UniqueID() == other);
            EXPECT_TRUE(shown) << t->GetDataName().toStdString() << ": site " << on << " shows no symbol of site "
                               << other;
        }
    });

    // Each unit opened from the data tree as a click opens it.
    auto* view = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&alt));
    ASSERT_NE(view, nullptr);
    // The economy node first: its window names it.
    {
        view->UpdateDataTree();
        view->DataTreeModel()->Sync();
        const QModelIndex at = view->DataTreeModel()->IndexOf(alt.SubDataById(800));
        ASSERT_TRUE(at.isValid());
        view->DataTree()->setCurrentIndex(at);
        view->TreeView1Click();
        TKVBaseForm* form = ActiveDataForm(alt);
        ASSERT_NE(form, nullptr);
        auto* name = form->findChild<QLineEdit*>(QStringLiteral("lDataNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->isVisible());
        EXPECT_EQ(name->text(), QStringLiteral("Economy"));
    }
    std::vector<TEnergyPlant*> units;
    ForEachNodePreOrder(*alt.SubDataById(600), [&](TKVSubData& n) {
        if (auto* u = dynamic_cast<TEnergyPlant*>(n.BaseData())) units.push_back(u);
    });
    ASSERT_FALSE(units.empty());
    for (TEnergyPlant* u : units) {
        view->UpdateDataTree();
        view->DataTreeModel()->Sync();
        const QModelIndex at = view->DataTreeModel()->IndexOf(alt.GetSubData(u));
        ASSERT_TRUE(at.isValid());
        view->DataTree()->setCurrentIndex(at);
        view->TreeView1Click();
        TKVBaseForm* form = ActiveDataForm(alt);
        ASSERT_NE(form, nullptr) << u->GetDataName().toStdString();
        EXPECT_EQ(form, GetOrCreateDataForm(alt, UnitTypeToFormClassName(u->PUType())))
            << u->GetDataName().toStdString() << " opens in " << form->metaObject()->className();
        if (auto* hp = dynamic_cast<TEUHeatPumpForm*>(form); hp && GetParam() == QLatin1String("SolarHeatPump.kxpx")) {
            EXPECT_DOUBLE_EQ(hp->edHeatPumpCOP->value(), examples::shp::HeatPumpCop);
            EXPECT_DOUBLE_EQ(hp->edElectricalCapacity->value(), examples::shp::HeatPumpElec);
        }
        if (auto* sc = dynamic_cast<TEUSolarHeatCollectorform*>(form)) {
            EXPECT_DOUBLE_EQ(sc->edTotalArea->value(), examples::shp::CollectorArea);
            EXPECT_DOUBLE_EQ(sc->edN0->value(), examples::shp::CollectorN0);
        }
        if (auto* pu = dynamic_cast<TEUProductionUnit*>(form); pu && u->PUType() == puCHP) {
            // The power the CHP unit gives on the grid is an output of its editor too.
            const int elec = pu->ColumnOfKey(QStringLiteral("Electricity_FuelProd"));
            const int k = pu->ccbFuelOutputs->IndexOfText(QStringLiteral("Electricity"));
            EXPECT_TRUE(k >= 0 && pu->ccbFuelOutputs->Checked(k)) << "the CHP unit's outputs";
            ASSERT_GE(elec, 0);
            EXPECT_FALSE(pu->tvPowerCurves->isColumnHidden(elec));
            EXPECT_NEAR(pu->CellText(1, elec).toDouble(), examples::dh::ChpElec, 1e-6);
        }
    }
}

std::vector<QString> ExampleFileNames()
{
    std::vector<QString> names;
    for (const examples::TExample& e : examples::Examples()) names.push_back(e.FileName);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleProject, ::testing::ValuesIn(ExampleFileNames()),
                         [](const ::testing::TestParamInfo<QString>& I) {
                             return I.param.section(QLatin1Char('.'), 0, 0).toStdString();
                         });

}  // namespace
}  // namespace kx
