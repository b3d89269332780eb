// Window placement kept between runs, per window class: position, size and
// window state in settings section "FormStates\<name>", put back unless the
// screen changed so that the window would leave the desktop.
#pragma once

#include <QtCore/QString>

#include <cstdint>

class QWidget;

namespace kx {

inline const QString kFormStatesSection = QStringLiteral("FormStates");

class TQELFormState {
public:
    TQELFormState(const QString& Cls, QWidget* Frm) : FClass(Cls), FFrm(Frm) {}

    void Restore(const QString& Section);
    void Save(const QString& Section);
    // The stored "ViewCount" (0 when missing).
    int32_t ViewCount(const QString& Section) const;

private:
    QString Key(const QString& Section) const { return Section + QLatin1Char('\\') + FClass; }

    QString FClass;
    QWidget* FFrm;
};

void RestoreFormState(const QString& Name, QWidget* Control, const QString& Section = kFormStatesSection);
void SaveFormState(const QString& Name, QWidget* Form, const QString& Section = kFormStatesSection);

}  // namespace kx
