// The base of the economy, environment and comparison report windows: it gathers the
// economy results of every alternative (tax series, group members, annual report rows,
// environment methods) and says whether any alternative has investments or taxation
// items. The comparison rows and merged trees are in EcoMergedTree, the key figures of
// the differences in EcoAlternativeCompare. Main thread only.
#pragma once

#include "document/KVBaseReportForm.h"

#include <QtCore/QString>

namespace kx {

class TKVBaseReportEcoForm : public TKVBaseReportForm {
public:
    QString ClassName() const override { return QStringLiteral("TKVBaseReportEcoForm"); }
    // The base's data, then per alternative (the current one restored afterwards): the
    // report period, the tax series, the group members, the annual report rows (an
    // error there is reported and the gathering goes on) and the environment methods.
    // Opened from a node (FromNode), the report then goes to EconomyServices().ShowReportWindow.
    void GetData(bool FromNode, bool DoPrintNow) override;
    bool AnyInvestments() const;
    bool AnyTaxations() const;
    // The number format of the comparison values ("%.0n", "%.2n", ...).
    QString NumFmt = QStringLiteral("%.0n");
    // The errors of the last GetData, one line per alternative that failed.
    QStringList GetDataErrors;
};

}  // namespace kx
