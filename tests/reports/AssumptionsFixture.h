// The catalogue of technical assumptions on the results project of the balance tests: a
// report canvas with the body font, the window's copy-as-data table with "|" between the
// cells, and readers of the copied rows and the printed lines.
#pragma once

#include "tests/reports/BalanceFixture.h"

#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportDocument.h"
#include "platform/rtl/FormatSettings.h"
#include "reports/assumptions/AssumptionsForm.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondWeather.h"

namespace kx::test {

// Each test gets its own canvas and form, as GoogleTest builds a new fixture object per test. The
// global format settings and report state outlive that object, so SetUp replaces them and TearDown
// puts them back.
class AssumptionsReport : public BalanceProject {
protected:
    void SetUp() override
    {
        BalanceProject::SetUp();
        // Taken before SetFormatSettings below, otherwise TearDown would restore the test's own
        // date format.
        FSavedFormat = FormatSettings();
        TFormatSettings fs = TFormatSettings::EnUS();
        fs.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
        SetFormatSettings(fs);
        TReportFontSpec body;
        body.Name = QStringLiteral("Arial");
        body.Size = 10;
        Canvas.SetFont(body);
        Canvas.SaveFont(3);
        Canvas.SaveFont(5);
        Canvas.ResetSection();
        Canvas.BeginDocument();
        Form.GetData(false, false);
        Form.ClipBoardData()->delim = QLatin1Char('|');
        // The global report state now refers to data of this form. TearDown resets it before the
        // form is destroyed.
        EcoReportState().ClipBoard = Form.ClipBoardData();
        // Last step, so that a test starts with no copied rows whatever GetData may have left.
        Form.ClipBoardData()->Clear();
    }
    void TearDown() override
    {
        EcoReportState() = TEcoReportState{};
        SetFormatSettings(FSavedFormat);
        BalanceProject::TearDown();
    }
    TExtCond& Ext() { return *static_cast<TExtCond*>(Main->SubDataById(ridExtCondCalc)->BaseData()); }
    void Period(TDateTime Start, TDateTime End)
    {
        // End is the first moment after the period: 1 January 2024 to 1 January 2025 is printed as
        // 01/2024 - 12/2024.
        Ext().SetCalcStart(Start);
        Ext().SetCalcEnd(End);
        Refresh();
    }
    TKVSubData& Group(const char* Class)
    {
        TKVSubData& ext = *Main->SubDataById(ridExtCondCalc);
        // An existing group is reused, so two calls with the same class put their items under one
        // node.
        for (int32_t i = 0; i < ext.SubData().Count(); ++i)
            if (ext.SubData().Items(i).DataClassName() == QLatin1String(Class)) return ext.SubData().Items(i);
        auto& g = static_cast<TKVSubData&>(ext.SubData().AddItem());
        g.SetDataClassName(QString::fromLatin1(Class));
        return g;
    }
    template <class T> T& Add(TKVSubData& Parent, const char* Class, const QString& Name)
    {
        auto& n = static_cast<TKVSubData&>(Parent.SubData().AddItem());
        n.SetDataClassName(QString::fromLatin1(Class));
        n.BaseData()->SetDataName(Name);
        // The cast is unchecked: Class must name the same type as T.
        return *static_cast<T*>(n.BaseData());
    }
    TIndexData& AddIndex(const QString& Name, TIndexType Type)
    {
        auto& i = Add<TIndexData>(Group("TExtCondSubDataIndexes"), "TIndexData", Name);
        i.Initialize(20);
        // The first three letters in capitals, "Steel" giving "STE". Names that begin alike would
        // share a symbol.
        i.SetSymbol(Name.left(3).toUpper());
        i.SetIndexType(Type);
        return i;
    }
    TTransmissionData& Line()
    {
        // Takes the first transmission of the project, so a test has to add a line before it calls
        // this.
        return *static_cast<TTransmissionData*>(
            Main->SubDataById(ridTransmissionCalc)->SubData().Items(0).BaseData());
    }
    QStringList Rows() const { return Form.ClipBoardData()->Lines(); }
    // Every printed line of every page, its runs joined by " ~ ".
    QStringList Printed() const
    {
        QStringList out;
        const TReportDocument& doc = Canvas.Document();
        for (int32_t p = 0; p < doc.PageCount(); ++p)
            for (const TReportLine& l : doc.Lines(p)) {
                QStringList runs;
                for (const TReportTextOp* r : l.Runs) runs << r->Text;
                out << runs.join(QStringLiteral(" ~ "));
            }
        return out;
    }
    // Every text printed, in page order.
    std::vector<TReportTextOp> TextOps() const
    {
        // The operations are copied, so the result doesn't depend on what the canvas prints later.
        std::vector<TReportTextOp> out;
        const TReportDocument& doc = Canvas.Document();
        for (int32_t p = 0; p < doc.PageCount(); ++p)
            for (const TReportLine& l : doc.Lines(p))
                for (const TReportTextOp* r : l.Runs) out.push_back(*r);
        return out;
    }
    // One row per line, for the message of a failed expectation.
    static std::string Dump(const QStringList& L) { return L.join(QLatin1Char('\n')).toStdString(); }

    TReportCanvas Canvas;
    TTAssumptionsForm Form;
    TFormatSettings FSavedFormat;
};

}  // namespace kx::test
