// Project reports: a list of report entries that the user assembles once and prints as
// one printout. Each project report is a data item under the "Project reports" group of
// the project identification; every entry names its report by the register's root id
// and carries the options that report prints with (year, week, site, graph type, design).
#pragma once

#include "document/KVBaseData.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QStringList>

#include <cstdint>
#include <memory>

namespace kx {

class TKVBaseReportForm;
class TKVMain;

class TSingleReportItem : public TPersistent {
    KX_STREAMED_CLASS(TSingleReportItem)
public:
    // The values of a new entry; the production-graph start is the calculation start.
    TSingleReportItem();

    bool Enabled = false;  // stored and copied, never used
    int32_t YearNdx = -1;
    TDateTime ProdGraphStart = 0;
    int32_t ProdGraphDays = 7;
    int32_t DurCurveType = 0;
    int32_t EcoReportDesign = 0;
    int32_t StrategyMonthNdx = 0;
    int32_t ReportID = 0;
    uint32_t SiteUID = 0;
    uint32_t FuelID = 0;

    // The current alternative's window of the report (made on first use); null when no
    // register row has ReportID or nobody builds that window.
    TKVBaseReportForm* ReportForm() const;
    // The entry's name in the current report tree ("Root - Year" for a year node); empty
    // when the tree has no node for it.
    QString ReportName() const;
    // Whether the current report tree still has the entry's node and its site exists.
    bool IsValid() const;

    bool IsProdGraphStartStored() const { return ProdGraphStart != 0; }

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TCombinedReportCollection : public TCollectionOf<TSingleReportItem> {
    KX_PERSISTENT_CLASS()
public:
    // The item a reader fills: its start date stays 0 unless the stream holds one (a
    // start of 0 is not written), so that a stored entry reads back as it was.
    TPersistent& AddItem() override;
    // A new entry with the values of a new entry (the start of the calculation).
    TSingleReportItem& AddEntry();
    TSingleReportItem& GetItems(int32_t Index) { return Items(Index); }
    // Swaps the entries at two positions.
    void Exchange(int32_t A, int32_t B);

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TProjectReportData : public TKVBaseData {
    KX_STREAMED_CLASS(TProjectReportData)
public:
    TProjectReportData();
    ~TProjectReportData() override;

    int32_t CurrencyIndex() const { return FCurrencyIndex; }
    void SetCurrencyIndex(int32_t Value);
    TCombinedReportCollection& ReportCollection() { return *FReportCollection; }
    const TCombinedReportCollection& ReportCollection() const { return *FReportCollection; }
    // Takes ownership of Value.
    void SetReportCollection(std::unique_ptr<TCombinedReportCollection> Value);

    // Shown in the data tree only with the older menu interface ("OldUI").
    bool IsVisible() const override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    int32_t FCurrencyIndex = 0;
    std::unique_ptr<TCombinedReportCollection> FReportCollection;
};

// The group item of the project reports.
class TProjectReportBaseData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
public:
    bool IsVisible() const override;
};

// The names of the current alternative's project reports, in data-tree order (the
// child list of the "Project reports" report).
void GetProjectReportNames(QStringList& List);
// The current alternative's project reports, in data-tree order.
QList<TProjectReportData*> ProjectReportsOfCurrent();

// The root id the register gives to the report window of a report-tree node's row
// (the node's integer); 0 for a node without a row.
int32_t ReportIDOfTreeNode(int32_t RowIndex);

// The four classes in the object stream's class registry.
void RegisterProjectReportClasses();
void UnregisterProjectReportClasses();

}  // namespace kx
