// The embedded editor of a cycle: the element grid (name and formula of each element)
// and the period grid (element, times of day, weekdays, holidays, yearly date window).
// The last element applies wherever no period does, so periods choose among the others.
#pragma once

#include "timeseries/CycleGeneratorData.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kx {

class TCycleGeneratorFrame : public QWidget {
    Q_OBJECT
public:
    explicit TCycleGeneratorFrame(QWidget* Parent = nullptr);

    // NamesValuesStrList may be null (no "Function" column); ExcludeNamesList may be null.
    void getData(const QString& ANamesHeader, TPrioTypeColl& Periods, const QStringList& NamesList,
                 const QStringList* NamesValuesStrList, const QStringList* ExcludeNamesList);
    void SetData(TPrioTypeColl& Periods, QStringList& NamesList, QStringList* NamesValuesStrList, int32_t AUID,
                 bool& DataChanged);

    void AddElementClick();
    void DeleteElementClick();
    void AddPeriodClick();
    void DeletePeriodClick();

    // The element grid's names in row order.
    QStringList ElementNames() const;
    // A name "Name_<n>" that no other row (Except not counted) and no excluded name has.
    QString NewUniqueName(int32_t Except = -1) const;

    QTableWidget* tvElements = nullptr;
    QTableWidget* tvPeriods = nullptr;
    QGroupBox* gbPeriods = nullptr;
    // Under the period table: which element holds the hours no period covers.
    QLabel* lbDefaultElement = nullptr;
    QPushButton* btAddElement = nullptr;
    QPushButton* btDeleteElement = nullptr;
    QPushButton* btAddPeriod = nullptr;
    QPushButton* btDeletePeriod = nullptr;

    enum { ecName, ecFunction, ecLoadedIndex, ecLoadedName };
    enum { pcName, pcFromTime, pcToTime, pcFromDay, pcToDay, pcHolidays, pcFromDate, pcToDate, pcIndex };

private:
    void AddPeriodRow(const TPrioType* P);
    // Every period column as wide as its caption and its cells, and the table wide
    // enough to show them all.
    void FitPeriodColumns();
    void SetElementRow(int32_t Row, const QString& Name, const QString& Function, int32_t LoadedIndex, const QString& LoadedName);
    void RefreshPeriodNames();
    void ElementNameEdited(int32_t Row);
    void PeriodDateEdited(int32_t Row, int32_t Column);
    int32_t LastRowOfName(const QString& Name) const;
    QString Cell(const QTableWidget* T, int32_t Row, int32_t Col) const;
    void SetCell(QTableWidget* T, int32_t Row, int32_t Col, const QString& Text);
    QStringList FExclude;
    QStringList FWeekdays;
    QStringList FHolidays;
    bool FHasFunctions = true;
    bool FFilling = false;
};

// A yearly window's date moved into Year (month and day kept); false for 29 February in
// another year, which stays as it is.
bool MoveDateIntoYear(TDateTime Date, int Year, TDateTime& Moved);

}  // namespace kx
