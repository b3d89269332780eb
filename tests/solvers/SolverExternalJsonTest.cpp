// The request and result documents of the whole engine model for user-defined solver
// programs: the request checked by Python's json module, a result written from a solved
// model and read back into a fresh one, every error of the result reader, and a stub
// program through the driver.
#include "solvers/SolverCalcExternalJson.h"
#include "solvers/SolverCalcExternalRun.h"
#include "solvers/rOziDSolver.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace kx::test {
namespace {

// Two sites: the CHP, boiler, storage, electricity supply and dump at site 1, a boiler
// and a constant demand at site 2 (entry 0 differs, and is not part of a document), and
// a heat transmission between them.
TMilpPlant JsonDocPlant(int32_t N)
{
    // The base plant fills site 1 with two units, the CHP and the boiler. What is added below uses
    // node index 1, which is "Site 2" in the documents.
    TMilpPlant p = ChpBoilerStorePlant(N);
    p.Nodes = 2;
    std::vector<double> flat(size_t(N) + 1, 4.0);
    // If entry 0 were counted, the series 99, 4, 4, ... would no longer be constant, and the
    // request check, which expects the single element [4], would fail.
    flat[0] = 99.0;
    p.Balances.push_back(MilpDemand(1, 0, flat));
    // In the request this becomes Site 1 to Site 2 with capacity 8, loss 0.3 and cost 0.5. It is
    // the second transmission there, after the reverse direction with capacity 0.
    p.Transmissions.push_back(TMilpTransmission{0, 0, 1, 8.0, 0.3, 0.5});
    // Site 2 thus has one unit against two at site 1. The reader test with swapped sites relies on
    // these counts being different.
    p.Units.push_back(MilpBoiler(1, QStringLiteral("Site boiler"), 20.0, 0.0, 0.9, 50.0));
    return p;
}

// Checks member order and series lengths of a request with the standard json module.
const char JsonRequestCheck[] = R"(import sys, json, re
doc = json.load(open(sys.argv[1], encoding='utf-8'))
n = int(sys.argv[2])
def eq(a, b, what):
    if a != b:
        print(what, a, '!=', b); sys.exit(1)
eq(list(doc), ['SimulationRequest'], 'root')
r = doc['SimulationRequest']
eq(list(r), ['Version', 'SolverSetup', 'SimulationSetup', 'ProjectSetup', 'Variations'], 'request')
eq(r['Version'], {'DocumentVersion': '1.0', 'ClientName': 'Kalorimax', 'ClientVersion': '5.1'}, 'version')
eq(list(r['Version']), ['DocumentVersion', 'ClientName', 'ClientVersion'], 'version order')
eq(list(r['SolverSetup'].items()), [('SolverGap', 0.015), ('SolverMaxSec', 45)], 'solver setup')
s = r['SimulationSetup']
eq(list(s), ['StartTimestamp', 'PeriodLength', 'NumberOfPeriods'], 'setup')
eq(bool(re.fullmatch(r'2026-01-01T00:00:00\.000[+-]\d\d:\d\d', s['StartTimestamp'])), True, s['StartTimestamp'])
eq(s['NumberOfPeriods'], n - 1, 'periods')
eq(s['PeriodLength'], 1, 'length')
p = r['ProjectSetup']
eq(list(p), ['EnergyTypes', 'Sites', 'Transmissions'], 'project')
eq(p['EnergyTypes'], [{'Name': 'Heat', 'UID': 0}, {'Name': 'Gas', 'UID': 1}, {'Name': 'El', 'UID': 2}], 'types')
eq(r['Variations'], [], 'variations')
s1, s2 = p['Sites']
for site in (s1, s2):
    eq(list(site), ['Name', 'UID', 'EnergyConversionUnits', 'Demands', 'Supplies', 'Dumps', 'Storages'], 'site')
eq([u['Name'] for u in s1['EnergyConversionUnits']], ['CHP', 'Boiler'], 'units')
unit_keys = ['Name', 'UID', 'PartialLoadAllowed', 'DeltaBeforeStart', 'AllowBlocksAcrossMidnight',
             'UnitChangeFrequency', 'UnitChangeCost', 'MinTimeBetweenStarts', 'MinimumStartTime',
             'StartupPeriodInIntervals', 'ShutdownPeriodInIntervals', 'AllowSingleIntervalStart', 'UserLocked',
             'MaxDelta', 'MinDelta', 'MustRun', 'IsMarket', 'OnCost', 'StartCost', 'StopCost', 'Inputs', 'Outputs']
chp = s1['EnergyConversionUnits'][0]
eq(list(chp), unit_keys, 'unit')
eq(chp['StartCost'], [20], 'constant start cost')
eq(chp['UserLocked'], [False], 'locks')
eq([o['EnergyType']['Name'] for o in chp['Outputs']], ['Heat', 'El'], 'outputs')
eq([i['EnergyType']['Name'] for i in chp['Inputs']], ['Gas'], 'inputs')
out = chp['Outputs'][0]
eq(list(out), ['EnergyType', 'ProductionToStoreAllowed', 'TransmitToOtherSitesAllowed', 'Cost', 'SelfUseCost',
               'MarketCost', 'MaxLoadChangeUp', 'MaxLoadChangeDown', 'LoadLines'], 'output')
eq([l['Values'] for l in out['LoadLines']], [[12], [6]], 'load lines')
eq(list(out['LoadLines'][0]), ['Values', 'RampTimeMinutesUp', 'RampTimeMinutesDown'], 'load line')
eq(chp['Inputs'][0]['Cost'], [30], 'fuel price')
# Dependencies come after "IsMarket", only on a unit that has them.
boiler = s1['EnergyConversionUnits'][1]
eq(list(boiler), unit_keys[:17] + ['Dependencies'] + unit_keys[17:], 'dependent unit')
eq(boiler['Dependencies'], [{'Name': 'CHP', 'UID': 0, 'Relation': 'Greater than'},
                            {'Name': 'CHP', 'UID': 0, 'Relation': 'Less than'}], 'dependencies')
# The varying demand carries N - 1 entries, the constant one a single element.
d1 = s1['Demands']
eq([d['EnergyType']['Name'] for d in d1], ['Heat'], 'demands')
eq(len(d1[0]['Values']), n - 1, 'varying demand')
eq(s2['Demands'][0]['Values'], [4], 'constant demand')
lines = s2['EnergyConversionUnits'][1]['Outputs'][0]['LoadLines']
eq([l['Values'] for l in lines], [[3 * k for k in range(1, n)], [1]], 'provided load line')
eq(list(s1['Supplies'][0]), ['EnergyType', 'Values', 'Cost'], 'supply')
eq(len(s1['Supplies'][0]['Cost']), n - 1, 'supply cost')
eq(s1['Dumps'][0]['EnergyType']['Name'], 'El', 'dump')
st = s1['Storages']
eq(len(st), 1, 'storages')
eq(list(st[0]), ['EnergyType', 'Index', 'StartContent', 'UltimoMaxDesired', 'Capacity', 'LossAtEmptyStorage',
                 'LossAtFullStorage'], 'storage')
eq((st[0]['Index'], st[0]['StartContent'], st[0]['UltimoMaxDesired'], st[0]['Capacity']), (0, 10, 10, [40]), 'store')
eq((s2['Supplies'], s2['Dumps'], s2['Storages']), ([], [], []), 'site 2 lists')
t = p['Transmissions']
# The engine adds the reverse direction (capacity 0) before the one asked for.
eq([(x['SiteFrom']['Name'], x['SiteTo']['Name']) for x in t], [('Site 2', 'Site 1'), ('Site 1', 'Site 2')], 'tr')
eq(list(t[1]), ['Name', 'UID', 'EnergyType', 'SiteFrom', 'SiteTo', 'Capacity', 'Loss', 'Cost'], 'transmission')
eq((t[1]['Capacity'], t[1]['Loss'], t[1]['Cost']), ([8], [0.3], [0.5]), 'transmission series')
eq(t[0]['Capacity'], [0], 'reverse capacity')
print('OK')
)";

// Answers a request with a result document: every unit at 0.5 (a list of N - 1 values on
// the first unit), every supply, dump and storage at 0, every transmission at 0; the
// status from mode.txt ("none": no answer). Writes its arguments to args.txt.
const char JsonStubProgram[] = R"(import sys, os, json
here = os.path.dirname(os.path.abspath(sys.argv[0]))
a = sys.argv[1:]
open(os.path.join(here, 'args.txt'), 'w').write('|'.join(a) + '|')
mode = open(os.path.join(here, 'mode.txt')).read().strip()
req = json.load(open(a[a.index('/ReqFn') + 1], encoding='utf-8'))['SimulationRequest']
n = req['SimulationSetup']['NumberOfPeriods']
sites = []
for s in req['ProjectSetup']['Sites']:
    units = [{'Name': u['Name'], 'UID': u['UID'], 'Values': [0.5]} for u in s['EnergyConversionUnits']]
    if units:
        units[0]['Values'] = [0.25 + 0.01 * k for k in range(n)]
    sites.append({'Name': s['Name'], 'UID': s['UID'], 'EnergyConversionUnits': units,
                  'Supplies': [{'EnergyType': x['EnergyType'], 'Values': [0]} for x in s['Supplies']],
                  'Dumps': [{'EnergyType': x['EnergyType'], 'Values': [0]} for x in s['Dumps']],
                  'Storages': [{'EnergyType': x['EnergyType'], 'Index': x['Index'], 'Values': [0]}
                               for x in s['Storages']]})
trs = [{'EnergyType': t['EnergyType'], 'SiteFrom': t['SiteFrom'], 'SiteTo': t['SiteTo'], 'Values': [0]}
       for t in req['ProjectSetup']['Transmissions']]
doc = {'SimulationResult': {
    'Version': {'DocumentVersion': '1.0', 'CalculatorName': 'stub', 'CalculatorVersion': '0.2'},
    'SimulationSetup': req['SimulationSetup'],
    'ProjectResults': [{'VariationName': 'Base', 'VariationIndex': -1, 'SolverStatus': mode,
                        'ResultGap': 0.0125, 'ResultObjective': 321.5, 'SolverOutput': 'stub output',
                        'StoppedOnTimeLimit': True, 'Sites': sites, 'Transmissions': trs}]}}
if mode != 'none':
    json.dump(doc, open(a[a.index('/ResFn') + 1], 'w', encoding='utf-8'), indent=1)
)";

// Shared ground of the document tests: one folder per test that holds the documents, the Python
// scripts and the small files through which a test and the stub talk to each other. Path() gives
// names in it, so nearly everything a test writes stays together.
class ExternalJsonDocs : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Must follow the base SetUp, which provides Reg; TearDown takes the pointer back.
        SetQELVerReg(Reg.get());
        Dir = NewTempFolder(QStringLiteral("extjson"));
    }
    void TearDown() override { SetQELVerReg(nullptr); }
    QString Path(const QString& name) const { return QDir(Dir).filePath(name); }
    void WriteBytes(const QString& fn, const QByteArray& text)
    {
        QFile f(fn);
        // ASSERT_TRUE returns from this helper only. After a failed open the calling test is
        // marked as failed but runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray ReadBytes(const QString& fn)
    {
        QFile f(fn);
        // A file that cannot be opened reads as empty, so a missing document shows up as a failed
        // comparison in the caller.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A program that runs the stub above.
    QString StubProgram()
    {
        // The stub looks for mode.txt and writes args.txt in the folder of its own script, which
        // is Dir. That is why tests can reach both files through Path(). mode.txt has to exist
        // before the program is started, because the stub opens it unconditionally.
        const QString script = Path(QStringLiteral("stub.py"));
        WriteBytes(script, JsonStubProgram);
        const QString program = Path(QStringLiteral("solver"));
        // The wrapper makes the script startable as a single executable path. The quoted "$@"
        // keeps each document name one argument, also if it contains blanks.
        WriteBytes(program, "#!/bin/sh\nexec " + Python3().toUtf8() + " \"" + script.toUtf8() + "\" \"$@\"\n");
        // Adds the owner's execute bit to the permissions the file already has.
        QFile(program).setPermissions(QFile(program).permissions() | QFileDevice::ExeOwner);
        return program;
    }
    QString Dir;
};

TEST_F(ExternalJsonDocs, TheRequestKeepsMemberOrderAndWritesConstantSeriesAsOneElement)
{
    if (Python3().isEmpty()) GTEST_SKIP() << "python3 missing";
    // Seven entries mean six periods in the document: entries 1 to 6 are written, entry 0 is not.
    const int32_t N = 7;
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(JsonDocPlant(N));
    TeEngEnergyConversionUnitList& units = eng->Nodes().Items(0)->EnergyConversionUnits();
    // The sign selects the relation: the check expects 1 as "Greater than" and -1 as "Less than",
    // in the order of these two calls.
    units.Items(1)->AddECUDependency(units.Items(0), 1, true, 0.0);
    units.Items(1)->AddECUDependency(units.Items(0), -1, true, 0.0);
    // A line whose full-load point comes from a value provider: the request carries
    // the provider's values.
    TeEngEnergyConversionUnit* provided = eng->AddEnergyConversionUnit(1, QStringLiteral("Provided"), 9);
    // Two load lines, 5.0 and 1.0. Only the first has a provider, the second gets an empty one.
    // The request must therefore show a full series for the first line, with no trace of the 5.0,
    // and the single element [1] for the second.
    provided->AddOutput(eng->EnergyTypes().Items(0), 2, {5.0, 1.0},
                        {[](int32_t, TeEngEnergyConversionUnit*, TeEngEnergyType*, int32_t Ndx, bool) {
                             // Depends on the index so that the series cannot collapse to one
                             // element: for N = 7 the check expects 3, 6, 9, 12, 15, 18. A
                             // provider asked from index 0 would give a series starting with 0 and
                             // fail.
                             return 3.0 * Ndx;
                         },
                         {}});
    TKxExternalSolverCalc calc(eng.get());
    // These four values are repeated literally in JsonRequestCheck, so a change here needs the
    // same change there.
    calc.FClientName = QStringLiteral("Kalorimax");
    calc.FClientVersion = QStringLiteral("5.1");
    calc.FSolverGap = 0.015;
    calc.FSolverMaxSec = 45;
    const QString fn = calc.WriteRequest(true, Path(QStringLiteral("req.json")));
    EXPECT_EQ(fn, Path(QStringLiteral("req.json")));
    const QString check = Path(QStringLiteral("check.py"));
    WriteBytes(check, JsonRequestCheck);
    QProcess py;
    // The script receives N, not the number of periods, and subtracts one itself wherever it
    // checks a series length.
    py.start(Python3(), {check, fn, QString::number(N)});
    // Also false if Python did not start at all. The test stops here, as the output would mean
    // nothing.
    ASSERT_TRUE(py.waitForFinished(60000));
    // The script prints OK only after its last comparison. At the first mismatch it prints the
    // label and both values and ends, so the failed comparison here already names the cause; a
    // Python exception appears in the error output instead.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("OK"))
        << py.readAllStandardError().toStdString();
    // Indented UTF-8 without a byte-order mark.
    const QByteArray text = ReadBytes(fn);
    EXPECT_TRUE(text.startsWith("{\n  \"SimulationRequest\": {\n    \"Version\": {"));

    // An empty name is a new temporary file.
    const QString temp = calc.WriteRequest(false, QString());
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QLatin1String("kxsolver-{")));
    EXPECT_TRUE(temp.endsWith(QLatin1String(".json")));
    // This file lies outside the test's folder, so the test has to remove it itself.
    QFile::remove(temp);
}

TEST(ExternalJsonText, NumbersTextsAndEmptyContainers)
{
    // Each pair fixes one rule of the number format. 1/3 shows 15 significant digits, -0.0 loses
    // its sign, and exponents have a sign and at least two digits. JSON has no literals for NaN
    // and the infinities, so they become quoted texts.
    struct TNumberCase {
        double Value;
        const char* Text;
    } const cases[] = {{0.1, "0.1"},
                       {1.0 / 3.0, "0.333333333333333"},
                       {-2.5e-7, "-2.5e-07"},
                       {1e20, "1e+20"},
                       {-0.0, "0"},
                       {std::nan(""), "\"NaN\""},
                       {std::numeric_limits<double>::infinity(), "\"Infinity\""},
                       {-std::numeric_limits<double>::infinity(), "\"-Infinity\""}};
    for (const TNumberCase& c : cases) EXPECT_EQ(TKxJsonTextWriter::FormatNumber(c.Value), QByteArray(c.Text)) << c.Text;
    TKxJsonTextWriter w;
    w.StartObject();
    w.Key(QStringLiteral("z\"\\\n\x01"));
    w.String(QStringLiteral("W\u00e4rme"));
    w.Key(QStringLiteral("a"));
    // An array closed right after its start must stay "[]" on one line, without a line break
    // between the brackets.
    w.StartArray();
    w.EndArray();
    w.EndObject();
    // The umlaut is expected as its two UTF-8 bytes, C3 A4, and not as an escape. Qt's own parser
    // then confirms that the text is well-formed.
    EXPECT_EQ(w.Text(), QByteArray("{\n  \"z\\\"\\\\\\n\\u0001\": \"W\xc3\xa4rme\",\n  \"a\": []\n}"));
    EXPECT_TRUE(QJsonDocument::fromJson(w.Text()).isObject());
}

// The engine series a result carries, for comparisons.
std::vector<std::vector<double>> ExternalResultSeries(TeEngCalculation& eng)
{
    // The order is fixed: for each node its units, then for each energy type the supply, the dump
    // and the storages; transmissions come last. Two engines built from the same plant therefore
    // give lists that match index by index. The vectors stored here are copies, so a list taken
    // earlier stays as it was when the engine changes.
    std::vector<std::vector<double>> out;
    for (int32_t n = 0; n < eng.Nodes().Count(); ++n) {
        TeEngNode* node = eng.Nodes().Items(n);
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u)
            out.push_back(node->EnergyConversionUnits().Items(u)->DeltaArr());
        for (int32_t e = 0; e < node->EnergyTypes().Count(); ++e) {
            TeEngNodeEnergyTypeSpecific* b = node->EnergyTypes().Items(e);
            // A node need not have a supply or a dump for an energy type. Such a type adds no
            // entry, which keeps the lists aligned only between engines of the same structure.
            if (b->Supply()) out.push_back(b->Supply()->UsedArr());
            if (b->Dump()) out.push_back(b->Dump()->DUapArr());
            for (int32_t s = 0; s < b->Storages().Count(); ++s) out.push_back(b->Storages().Items(s)->STuArr());
        }
    }
    for (int32_t t = 0; t < eng.Transmissions().Count(); ++t) out.push_back(eng.Transmissions().Items(t)->TRapArr());
    return out;
}

TEST_F(ExternalJsonDocs, AResultOfASolvedModelReadsBackIntoAFreshModel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cbc")).isEmpty()) GTEST_SKIP() << "cbc missing";
    const int32_t N = 9;
    const TMilpPlant plant = JsonDocPlant(N);
    std::unique_ptr<TeEngCalculation> solved = BuildMilpEngine(plant);
    // The driver's debugging copies of the LP path come along.
    Reg->AXWriteString(QStringLiteral("Solver"), QStringLiteral("WriteExternalJsonFilename"), Path(QStringLiteral("copy-req.json")));
    // Both settings have to be in place before the driver runs, since the copies are written on
    // the way.
    Reg->AXWriteString(QStringLiteral("Solver"), QStringLiteral("WriteExternalJsonResultFilename"), Path(QStringLiteral("copy-res.json")));
    {
        // Limits the life of the driver to the solve. The copies have names of their own and are
        // read after it is gone.
        TKxDSolver driver(solved.get(), TKxDSolverProject{solvEngCbc, 0, 0.0, 60});
        ASSERT_EQ(driver.Calculate(), TCalculationStatus::csOK) << driver.ErrMsg().toStdString();
    }
    const QJsonObject copyReq = QJsonDocument::fromJson(ReadBytes(Path(QStringLiteral("copy-req.json")))).object();
    // Indexing a QJsonValue with a member it lacks gives an undefined value, so a document with
    // another structure fails the comparison without ending the test program.
    EXPECT_EQ(copyReq[QStringLiteral("SimulationRequest")][QStringLiteral("Version")][QStringLiteral("ClientName")],
              QStringLiteral("Kalorimax"));
    const QJsonObject copyRes = QJsonDocument::fromJson(ReadBytes(Path(QStringLiteral("copy-res.json")))).object();
    EXPECT_EQ(copyRes[QStringLiteral("SimulationResult")][QStringLiteral("ProjectResults")][0]
                     [QStringLiteral("SolverStatus")],
              QString());

    TKxSolverCalcExternalResultWriter writer(solved.get());
    // An aggregate, so the values go by position: name, version, status, gap, objective, output
    // and the time-limit flag. Version, objective and flag are looked up again in the reader's
    // data below.
    writer.FData = {QStringLiteral("Kalorimax"), QStringLiteral("5.1"), QLatin1String(ExternalStatusOk), 0.001, 1234.5,
                    QStringLiteral("out"), true};
    // CreateResult builds the document from the solved engine; WriteFile only has something to
    // write after it.
    writer.CreateResult();
    const QString fn = writer.WriteFile(Path(QStringLiteral("res.json")));

    std::unique_ptr<TeEngCalculation> fresh = BuildMilpEngine(plant);
    fresh->SetupCalculation(true);
    // Taken after the set-up and before the read, so that a difference found later comes from the
    // read alone.
    const auto before = ExternalResultSeries(*fresh);
    TKxSolverCalcExternalResultReader reader(fresh.get());
    reader.ReadResult(fn);
    EXPECT_EQ(reader.Data().CalculatorVersion, QStringLiteral("5.1"));
    EXPECT_EQ(reader.Data().ResultObjective, 1234.5);
    EXPECT_TRUE(reader.Data().StoppedOnTimeLimit);
    const auto want = ExternalResultSeries(*solved);
    const auto got = ExternalResultSeries(*fresh);
    // The loop indexes both lists with the same s, so different sizes must end the test here.
    ASSERT_EQ(got.size(), want.size());
    bool anyChanged = false;
    for (size_t s = 0; s < want.size(); ++s) {
        // Entries 1 .. N - 1 travel; entry 0 and entry N stay the fresh model's.
        EXPECT_EQ(got[s][0], before[s][0]) << s;
        EXPECT_EQ(got[s][size_t(N)], before[s][size_t(N)]) << s;
        // With N = 9 these are entries 1 to 8, one for each of the eight periods.
        for (int32_t k = 1; k < N; ++k) {
            // Numbers that went through text with 15 significant digits can differ in their last
            // bits. The tolerance is relative for large values and absolute below 1: 20 may be off
            // by 2e-11, 0.5 by 1e-12.
            EXPECT_NEAR(got[s][size_t(k)], want[s][size_t(k)], 1e-12 * std::max(1.0, std::fabs(want[s][size_t(k)])))
                << s << " " << k;
            // Without this a reader that did nothing could pass whenever the fresh model already
            // held the solved values. At least one entry has to move.
            anyChanged = anyChanged || got[s][size_t(k)] != before[s][size_t(k)];
        }
    }
    EXPECT_TRUE(anyChanged);
}

// A valid result of the plant, as a JSON object to damage.
QJsonObject ExternalValidResult(TeEngCalculation& eng, const char* status = ExternalStatusOk)
{
    TKxSolverCalcExternalResultWriter writer(&eng);
    // Only the status is set; the other fields of FData keep their defaults. The series come from
    // the engine as it stands, so the result fits that same engine.
    writer.FData.SolverStatus = QLatin1String(status);
    writer.CreateResult();
    // QJsonObject sorts its members by name, so the order the writer chose is lost here. Documents
    // made from this object show that the reader finds members by name.
    return QJsonDocument::fromJson(writer.Text()).object();
}

// Edits the first project result of a result document.
void ExternalEditProject(QJsonObject& doc, const std::function<void(QJsonObject&)>& edit)
{
    // Qt's JSON classes hand out copies. Each level is therefore taken out, changed, and put back
    // from the inside outwards; if one of the assignments at the end were left out, the edit would
    // be lost without an error.
    QJsonObject r = doc[QStringLiteral("SimulationResult")].toObject();
    QJsonArray projects = r[QStringLiteral("ProjectResults")].toArray();
    // The document must hold at least one project result, since element 0 is accessed without a
    // check.
    QJsonObject p = projects[0].toObject();
    edit(p);
    projects[0] = p;
    r[QStringLiteral("ProjectResults")] = projects;
    doc[QStringLiteral("SimulationResult")] = r;
}

void ExternalEditSite(QJsonObject& doc, int site, const std::function<void(QJsonObject&)>& edit)
{
    // Capturing by reference is fine here, because the inner function runs before
    // ExternalEditProject returns.
    ExternalEditProject(doc, [&](QJsonObject& p) {
        QJsonArray sites = p[QStringLiteral("Sites")].toArray();
        // The index is the position in the "Sites" array and not the site's UID.
        QJsonObject s = sites[site].toObject();
        edit(s);
        sites[site] = s;
        p[QStringLiteral("Sites")] = sites;
    });
}

void ExternalEditSetup(QJsonObject& doc, const QString& key, const QJsonValue& v)
{
    // "SimulationSetup" stands beside "ProjectResults" and not inside it, so ExternalEditProject
    // cannot reach it.
    QJsonObject r = doc[QStringLiteral("SimulationResult")].toObject();
    QJsonObject s = r[QStringLiteral("SimulationSetup")].toObject();
    s[key] = v;
    r[QStringLiteral("SimulationSetup")] = s;
    doc[QStringLiteral("SimulationResult")] = r;
}

// Edits element i of a site's list.
void ExternalEditListItem(QJsonObject& site, const QString& list, int i, const std::function<void(QJsonObject&)>& edit)
{
    // Works on the caller's site object and puts the list back into it; ExternalEditSite then
    // carries the change up to the document.
    QJsonArray a = site[list].toArray();
    QJsonObject o = a[i].toObject();
    edit(o);
    a[i] = o;
    site[list] = a;
}

QJsonObject ExternalTypeRef(const char* name, int uid)
{
    // A reference needs both members to fit: the case with the name "Power" and the valid UID 2 is
    // refused.
    return QJsonObject{{QStringLiteral("Name"), QLatin1String(name)}, {QStringLiteral("UID"), uid}};
}

TEST_F(ExternalJsonDocs, EveryCheckOfTheResultReaderHasItsMessage)
{
    const int32_t N = 6;
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(JsonDocPlant(N));
    eng->SetupCalculation(true);
    using TEdit = std::function<void(QJsonObject&)>;
    // These two turn small edits into edits of a whole document: item makes an edit of one list
    // element into an edit of a site, and site makes that into an edit of the document, as in
    // site(0, item("Dumps", 0, ...)). They capture by value because the returned functions outlive
    // the parameters.
    auto site = [](int i, TEdit e) { return [i, e](QJsonObject& d) { ExternalEditSite(d, i, e); }; };
    auto item = [](const char* list, int i, TEdit e) {
        return [list, i, e](QJsonObject& s) { ExternalEditListItem(s, QLatin1String(list), i, e); };
    };
    struct TReaderCase {
        const char* What;
        TEdit Edit;
        QString Message;
    };
    const QString ms1 = QStringLiteral("2026-01-01T00:00:00.001");
    // A good document of this model has N - 1 = 5 periods of length 1. Each row damages one thing
    // in it, and the message must match as a whole, including the names and numbers filled in.
    const std::vector<TReaderCase> cases = {
        {"two project results",
         [](QJsonObject& d) {
             QJsonObject r = d[QStringLiteral("SimulationResult")].toObject();
             QJsonArray p = r[QStringLiteral("ProjectResults")].toArray();
             // A second copy of the same valid result, so nothing but the number of results can be
             // refused.
             p.append(p[0]);
             r[QStringLiteral("ProjectResults")] = p;
             d[QStringLiteral("SimulationResult")] = r;
         },
         QStringLiteral("Only one result supported")},
        {"no project result",
         [](QJsonObject& d) {
             QJsonObject r = d[QStringLiteral("SimulationResult")].toObject();
             r[QStringLiteral("ProjectResults")] = QJsonArray();
             d[QStringLiteral("SimulationResult")] = r;
         },
         QStringLiteral("JSON member \"ProjectResults\" holds no result")},
        {"start one millisecond late",
         [ms1](QJsonObject& d) {
             // Without an offset the text is read as local time and written back that way. It is
             // one millisecond past the engine's start, which shows that the start times are
             // compared to the millisecond.
             const QString local = QDateTime::fromString(ms1, Qt::ISODateWithMs).toString(Qt::ISODateWithMs);
             ExternalEditSetup(d, QStringLiteral("StartTimestamp"), local);
         },
         QStringLiteral("JSON calc start time differs from the engine start time")},
        {"period length", [](QJsonObject& d) { ExternalEditSetup(d, QStringLiteral("PeriodLength"), 0.5); },
         QStringLiteral("The length of periods differ between JSON res file and calc engine")},
        {"number of periods", [N](QJsonObject& d) { ExternalEditSetup(d, QStringLiteral("NumberOfPeriods"), N); },
         QStringLiteral("The number of periods differ between JSON res file and calc engine")},
        {"site count",
         [](QJsonObject& d) {
             ExternalEditProject(d, [](QJsonObject& p) {
                 QJsonArray s = p[QStringLiteral("Sites")].toArray();
                 // Leaves one site against the engine's two.
                 s.removeLast();
                 p[QStringLiteral("Sites")] = s;
             });
         },
         QStringLiteral("Mismatch in JSON Node count and engine node count")},
        {"site UID", site(1, [](QJsonObject& s) { s[QStringLiteral("UID")] = 99; }),
         QStringLiteral("Node not found with UID: 99")},
        {"unit count",
         site(0,
              [](QJsonObject& s) {
                  QJsonArray u = s[QStringLiteral("EnergyConversionUnits")].toArray();
                  // Site 1 keeps the CHP only, one unit where the engine has two.
                  u.removeLast();
                  s[QStringLiteral("EnergyConversionUnits")] = u;
              }),
         QStringLiteral("Difference in amount of ECUs on site Site 1")},
        {"unit UID",
         site(0, item("EnergyConversionUnits", 1, [](QJsonObject& u) { u[QStringLiteral("UID")] = 42; })),
         QStringLiteral("ECU not found with UID: 42")},
        {"unit values N - 2",
         site(0, item("EnergyConversionUnits", 1,
                      [N](QJsonObject& u) {
                          QJsonArray v;
                          // Four values, one fewer than the five periods. Accepted lengths are 1,
                          // for a constant, and 5.
                          for (int k = 0; k < N - 2; ++k) v.append(0.5);
                          u[QStringLiteral("Values")] = v;
                      })),
         QStringLiteral("Delta values are neither constant or correspond to the number of periods on ECU 1")},
        {"sites swapped",
         [](QJsonObject& d) {
             ExternalEditProject(d, [](QJsonObject& p) {
                 QJsonArray s = p[QStringLiteral("Sites")].toArray();
                 // The type is spelled out because s[0] on a changeable array gives a proxy for
                 // the element. With auto, first would follow the overwrite in the next line and
                 // both places would end up with the same site.
                 const QJsonValue first = s[0];
                 s[0] = s[1];
                 s[1] = first;
                 p[QStringLiteral("Sites")] = s;
             });
         },
         QStringLiteral("Difference in amount of ECUs on site Site 2")},
        {"supply of a type without one",
         site(0, item("Supplies", 0, [](QJsonObject& o) { o[QStringLiteral("EnergyType")] = ExternalTypeRef("Heat", 0); })),
         QStringLiteral("No supply of Heat defined in site Site 1")},
        {"dump of a type without one",
         site(0, item("Dumps", 0, [](QJsonObject& o) { o[QStringLiteral("EnergyType")] = ExternalTypeRef("Gas", 1); })),
         QStringLiteral("No dump of Gas defined in site Site 1")},
        {"storage of a type without one",
         site(0, item("Storages", 0, [](QJsonObject& o) { o[QStringLiteral("EnergyType")] = ExternalTypeRef("El", 2); })),
         QStringLiteral("No storage of El defined in site Site 1")},
        {"energy type of another name",
         site(0, item("Supplies", 0, [](QJsonObject& o) { o[QStringLiteral("EnergyType")] = ExternalTypeRef("Power", 2); })),
         QStringLiteral("EnergyType Power is not defined in site Site 1")},
        {"energy type not at the site",
         site(1, [](QJsonObject& s) {
             // Site 2 has no dump whose type could be edited, so the whole list is replaced. The
             // type El with UID 2 exists in the model, but not at this site.
             s[QStringLiteral("Dumps")] =
                 QJsonArray{QJsonObject{{QStringLiteral("EnergyType"), ExternalTypeRef("El", 2)},
                                        {QStringLiteral("Values"), QJsonArray{0}}}};
         }),
         QStringLiteral("EnergyType El is not defined in site Site 2")},
        {"storage index", site(0, item("Storages", 0, [](QJsonObject& o) { o[QStringLiteral("Index")] = 1; })),
         QStringLiteral("No storage with index 1 of Heat defined in site Site 1")},
        {"series of two values",
         site(0, item("Supplies", 0, [](QJsonObject& o) { o[QStringLiteral("Values")] = QJsonArray{1, 2}; })),
         QStringLiteral("A series holds 2 values where 1 or 5 are expected")},
        {"text in a series",
         site(0, item("Dumps", 0, [](QJsonObject& o) { o[QStringLiteral("Values")] = QJsonArray{QStringLiteral("x")}; })),
         QStringLiteral("JSON member \"Values\" is no number")},
        {"transmission of a type without one",
         [](QJsonObject& d) {
             ExternalEditProject(d, [](QJsonObject& p) {
                 QJsonArray t = p[QStringLiteral("Transmissions")].toArray();
                 // Element 0 is the reverse direction that the engine adds, hence "between Site 2
                 // and Site 1" in the message.
                 QJsonObject o = t[0].toObject();
                 o[QStringLiteral("EnergyType")] = ExternalTypeRef("El", 2);
                 t[0] = o;
                 p[QStringLiteral("Transmissions")] = t;
             });
         },
         QStringLiteral("Mismatch in transmissions between Site 2 and Site 1")},
        {"gap as text", [](QJsonObject& d) {
             // A text in a member that has to be a number must be reported by name, not read as 0.
             ExternalEditProject(d, [](QJsonObject& p) { p[QStringLiteral("ResultGap")] = QStringLiteral("wide"); });
         },
         QStringLiteral("JSON member \"ResultGap\" is no number")},
        {"no sites member", [](QJsonObject& d) {
             ExternalEditProject(d, [](QJsonObject& p) { p.remove(QStringLiteral("Sites")); });
         },
         QStringLiteral("JSON member \"Sites\" is missing")},
    };
    const QString fn = Path(QStringLiteral("bad.json"));
    for (const TReaderCase& c : cases) {
        // Built anew from the engine for each row. Should a read have changed some values before
        // it failed, the next document still agrees with the model, and no damage carries over
        // from one row to the next.
        QJsonObject doc = ExternalValidResult(*eng);
        c.Edit(doc);
        WriteBytes(fn, QJsonDocument(doc).toJson());
        TKxSolverCalcExternalResultReader reader(eng.get());
        try {
            reader.ReadResult(fn);
            // Not fatal, so the remaining rows still run.
            ADD_FAILURE() << c.What << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.What;
        }
    }
    // The unchanged document reads; a file that is no JSON does not.
    WriteBytes(fn, QJsonDocument(ExternalValidResult(*eng)).toJson());
    // This reader is used twice: first for the undamaged document, which shows that the rows above
    // failed because of their edits, then for text that breaks off in the middle of an object.
    TKxSolverCalcExternalResultReader good(eng.get());
    EXPECT_NO_THROW(good.ReadResult(fn));
    WriteBytes(fn, "{\"SimulationResult\": ");
    EXPECT_THROW(good.ReadResult(fn), EConvertError);
}

TEST_F(ExternalJsonDocs, AnInfeasibleResultFillsTheDataAndLeavesTheModel)
{
    const int32_t N = 6;
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(JsonDocPlant(N));
    eng->SetupCalculation(true);
    QJsonObject doc = ExternalValidResult(*eng, ExternalStatusInfeasible);
    // A setup that would fail the checks, and unit values that would change the model.
    ExternalEditSetup(doc, QStringLiteral("NumberOfPeriods"), 1);
    ExternalEditSite(doc, 0, [](QJsonObject& s) {
        ExternalEditListItem(s, QStringLiteral("EnergyConversionUnits"), 0,
                             [](QJsonObject& u) { u[QStringLiteral("Values")] = QJsonArray{0.75}; });
    });
    const QString fn = Path(QStringLiteral("inf.json"));
    WriteBytes(fn, QJsonDocument(doc).toJson());
    // The model's own values, to be found again unchanged although the document holds 0.75 for the
    // first unit.
    const auto before = ExternalResultSeries(*eng);
    TKxSolverCalcExternalResultReader reader(eng.get());
    reader.ReadResult(fn);
    EXPECT_EQ(reader.Data().SolverStatus, QLatin1String(ExternalStatusInfeasible));
    EXPECT_EQ(ExternalResultSeries(*eng), before);

    // A constant unit series of a good result sets entries 1 .. N - 1.
    doc = ExternalValidResult(*eng);
    ExternalEditSite(doc, 0, [](QJsonObject& s) {
        ExternalEditListItem(s, QStringLiteral("EnergyConversionUnits"), 0,
                             [](QJsonObject& u) { u[QStringLiteral("Values")] = QJsonArray{0.75}; });
    });
    WriteBytes(fn, QJsonDocument(doc).toJson());
    TKxSolverCalcExternalResultReader ok(eng.get());
    ok.ReadResult(fn);
    TeEngEnergyConversionUnit* chp = eng->Nodes().Items(0)->EnergyConversionUnits().Items(0);
    // The document holds a single element for the unit, and it has to be spread over entries 1 to
    // 5.
    for (int32_t k = 1; k < N; ++k) EXPECT_EQ(chp->GetDelta(k), 0.75) << k;
}

TEST_F(ExternalJsonDocs, AStubProgramSolvesThroughTheDriver)
{
    if (Python3().isEmpty()) GTEST_SKIP() << "python3 missing";
    const QString program = StubProgram();
    TKxDSolverExternalSetups list;
    TKxSolverExternalSetup& s = list.AddNew();
    s.SetLocalExePath(program);
    // Selects the exchange of JSON documents, for which the program is called with /ReqFn and
    // /ResFn.
    s.SetFileType(JsonReqFiles);
    list.SaveToRegistry();
    // The driver finds the program by its handle, so the saved list has to be loaded before the
    // driver is used.
    ReloadExternalSolverSetups();
    const QString mode = Path(QStringLiteral("mode.txt"));

    const int32_t N = 6;
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(JsonDocPlant(N));
    QString req, res;
    {
        // The gap 0.02 and the limit of 30 s must turn up in the request's "SolverSetup", which is
        // checked further down.
        TKxDSolver driver(eng.get(), TKxDSolverProject{solvEngExternal, s.Handle(), 0.02, 30});
        WriteBytes(mode, "StatusOk");
        ASSERT_EQ(driver.Calculate(), TCalculationStatus::csOK) << driver.ErrMsg().toStdString();
        req = driver.Filename();
        res = driver.SolFilename();
        EXPECT_TRUE(QFileInfo(req).fileName().startsWith(QLatin1String("Solver-{")));
        EXPECT_TRUE(req.endsWith(QLatin1String("}Request.json")));
        // "Request.json" has 12 characters. Without them the name ends after the closing brace, so
        // request and result differ in their ending only.
        EXPECT_EQ(res, req.chopped(12) + QStringLiteral("Result.json"));
        EXPECT_EQ(QString::fromUtf8(ReadBytes(Path(QStringLiteral("args.txt")))),
                  QStringLiteral("/ReqFn|%1|/ResFn|%2|").arg(req, res));
        // Gap, objective and flag are constants in the stub, so these three lines show that the
        // driver takes them from the result document.
        EXPECT_EQ(driver.ResultGap(), 0.0125);
        EXPECT_EQ(driver.ResultObjective(), 321.5);
        EXPECT_TRUE(driver.StoppedOnTimeLimit());
        const QJsonObject sent = QJsonDocument::fromJson(ReadBytes(req)).object()[QStringLiteral("SimulationRequest")].toObject();
        EXPECT_EQ(sent[QStringLiteral("SolverSetup")][QStringLiteral("SolverGap")].toDouble(), 0.02);
        EXPECT_EQ(sent[QStringLiteral("SolverSetup")][QStringLiteral("SolverMaxSec")].toInt(), 30);
        TeEngEnergyConversionUnit* chp = eng->Nodes().Items(0)->EnergyConversionUnits().Items(0);
        TeEngEnergyConversionUnit* boiler = eng->Nodes().Items(0)->EnergyConversionUnits().Items(1);
        for (int32_t k = 1; k < N; ++k) {
            // The stub counts its five values from 0 while the engine's entries start at 1: entry
            // 1 gets 0.25 and entry 5 gets 0.29. A shift by one would show at once.
            EXPECT_DOUBLE_EQ(chp->GetDelta(k), 0.25 + 0.01 * (k - 1)) << k;
            // The boiler's result is a single element, so this covers the spreading of a constant
            // through the driver.
            EXPECT_EQ(boiler->GetDelta(k), 0.5) << k;
        }

        // The retry uses the same files; an answer left from the first run is not taken
        // for the second's.
        WriteBytes(mode, "none");
        EXPECT_EQ(driver.Calculate(), TCalculationStatus::csFailed);
        EXPECT_EQ(driver.Filename(), req);
        EXPECT_EQ(driver.ErrMsg(), QStringLiteral("Unknown MILP Solver error. No solution file generated"));
        // From here on the stub answers again, with full series but a status that is not good. The
        // status alone must decide the outcome.
        WriteBytes(mode, "StatusProblemIsInfeasible");
        EXPECT_EQ(driver.Calculate(), TCalculationStatus::csFailed);
        EXPECT_EQ(driver.SolverErr(), solvErrProblemIsInfeasible);
        EXPECT_EQ(driver.ErrMsg(), QStringLiteral("MILP Solver did not find a feasible solution to the problem"));
        WriteBytes(mode, "StatusStoppedOnTimeLimitInfeasible");
        EXPECT_EQ(driver.Calculate(), TCalculationStatus::csFailed);
        EXPECT_EQ(driver.SolverErr(), solvErrStoppedOnTimeLimitInfeasible);
        // A status text that the driver does not know must count as a failure and not as a
        // solution.
        WriteBytes(mode, "StatusSomethingElse");
        EXPECT_EQ(driver.Calculate(), TCalculationStatus::csFailed);
        EXPECT_EQ(driver.SolverErr(), solvErrUnknown);
        // Several failed runs have not removed the two files; they go when the driver is
        // destroyed, as the checks after the block show.
        EXPECT_TRUE(QFile::exists(req) && QFile::exists(res));
    }
    EXPECT_FALSE(QFile::exists(req));
    EXPECT_FALSE(QFile::exists(res));
}

TEST_F(ExternalJsonDocs, TheExternalRunNamesFilesAndEndsOtherSetUpsAsUnknown)
{
    if (Python3().isEmpty()) GTEST_SKIP() << "python3 missing";
    const int32_t N = 5;
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(BoilerPlant(N));
    TKxExternalSolverCalc calc(eng.get());
    TKxSolverExternalSetupData setup;
    setup.LocalExePath = StubProgram();
    setup.FileType = JsonReqFiles;
    // The set-up is handed over again after each later change to the local variable, before the
    // next run.
    calc.SetExternalSetup(setup);
    WriteBytes(Path(QStringLiteral("mode.txt")), "StatusOk");
    // The extension is not .json on purpose: the result name must replace whatever extension the
    // request has, so period.req gives period_result.json.
    const QString req = calc.WriteRequest(true, Path(QStringLiteral("period.req")));
    // No result name: the request's with "_result.json" for its extension.
    EXPECT_EQ(calc.Calculate(req, QString()), Path(QStringLiteral("period_result.json")));
    EXPECT_EQ(calc.SolverErr(), solvErrOk);
    EXPECT_EQ(calc.SolverOutput(), QStringLiteral("stub output"));
    // No request name: a request is written to a new temporary file.
    const QString res = calc.Calculate(QString(), QString());
    EXPECT_TRUE(QFileInfo(res).fileName().startsWith(QLatin1String("kxsolver-{"))) << res.toStdString();
    EXPECT_TRUE(res.endsWith(QLatin1String("_result.json")));
    QFile::remove(res);
    // "_result.json" has 12 characters; cutting it off and adding ".json" gives the name of the
    // request, which has to be removed as well.
    QFile::remove(res.chopped(12) + QStringLiteral(".json"));

    // The stop request, and set-ups that exchange no documents here.
    eng->SetStopCalculation(true);
    // An empty name is the sign that there is no result. The reason is in SolverErr(), here
    // solvStopped and not an error of the solver.
    EXPECT_TRUE(calc.Calculate(req, QString()).isEmpty());
    EXPECT_EQ(calc.SolverErr(), solvStopped);
    // Cleared again, so that the next outcome comes from the set-up and not from the stop request.
    eng->SetStopCalculation(false);
    setup.SolverType = LocalSpoolFolder;
    calc.SetExternalSetup(setup);
    EXPECT_TRUE(calc.Calculate(req, QString()).isEmpty());
    EXPECT_EQ(calc.SolverErr(), solvErrUnknown);

    // Back to the kind of set-up that runs a program, so that the path is the only thing wrong.
    // Unlike the spool folder, which ends with an empty name and an error code, a program that
    // does not exist raises an exception.
    setup.SolverType = LocalExecutable;
    setup.LocalExePath = Path(QStringLiteral("missing"));
    calc.SetExternalSetup(setup);
    try {
        calc.Calculate(req, QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("External solver local path not available: ") + setup.LocalExePath);
    }
}

}  // namespace
}  // namespace kx::test
