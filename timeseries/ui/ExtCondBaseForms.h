// The windows of the three groups below the external conditions: time series,
// time-series functions and indexes. Each sets the defaults that its item menu makes
// and loads items with, and refuses a loaded file of the other kind.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

namespace kx {

class TExtCondTimeSeriesBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TExtCondTimeSeriesBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TExtCondTimeSeriesBaseForm"); }
    void SetUpMenuLocal() override;
    // Loads an item of the window's kind; a file of another kind is removed again with a message.
    void LoadItemClick() override;

protected:
    bool FOnlineLoads = true;
    bool FGroups = true;
};

class TExtCondTimeSeriesFunctionsBaseForm : public TExtCondTimeSeriesBaseForm {
    Q_OBJECT
public:
    explicit TExtCondTimeSeriesFunctionsBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TExtCondTimeSeriesFunctionsBaseForm"); }
};

// Adding or loading an index rebuilds the economy ribbon's inflation-index entries.
class TExtCondIndexesBaseForm : public TExtCondTimeSeriesBaseForm {
    Q_OBJECT
public:
    explicit TExtCondIndexesBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TExtCondIndexesBaseForm"); }
    void AddItemClick() override;
    void LoadItemClick() override;
};

}  // namespace kx
