// A small ribbon: tabs of captioned groups of tool buttons, with an application
// button ("File") before the tabs. It stands in for the full ribbon and backstage of
// the main window until those are built; commands are found by their object names.
#pragma once

#include <QtWidgets/QTabWidget>

class QGroupBox;
class QToolButton;

namespace kx {

class TKXRibbonShell : public QTabWidget {
    Q_OBJECT
public:
    explicit TKXRibbonShell(QWidget* parent = nullptr);

    // The tab of that caption, made on first request.
    QWidget* Tab(const QString& Caption);
    QGroupBox* Group(const QString& TabCaption, const QString& GroupCaption);
    QToolButton* AddButton(const QString& TabCaption, const QString& GroupCaption, const QString& ObjectName,
                           const QString& Caption);
    void SetTabVisible(const QString& Caption, bool Visible);
    bool IsTabVisible(const QString& Caption) const;
    void ActivateTab(const QString& Caption);
    QString ActiveTabCaption() const;
    QToolButton* ApplicationButton() const { return FAppButton; }

private:
    int IndexOfTab(const QString& Caption) const;
    QToolButton* FAppButton = nullptr;
};

}  // namespace kx
