// What the report tests of the started program share: the preview's save dialog answered
// with a file, and a report's table kept for a look when it differs from its golden file.
#pragma once

#include "tests/support/UiTestSupport.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <string>

namespace kx::test {

// Answers the preview's save dialog with the choice (1-based) and the file.
inline TModalAction AnswerSaveDialog(int Choice, const QString& File)
{
    return [Choice, File](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->selectNameFilter(d->nameFilters().value(Choice - 1));
        d->setDirectory(QFileInfo(File).absolutePath());
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(QFileInfo(File).fileName());
        static_cast<QDialog*>(d)->accept();
    };
}

// On a mismatch, what the report gave goes into the folder KX_TEST_ACTUAL_DIR names.
inline std::string KeepReportTable(const QString& AName, const QByteArray& AData)
{
    const QString dir = qEnvironmentVariable("KX_TEST_ACTUAL_DIR");
    if (dir.isEmpty()) return "set KX_TEST_ACTUAL_DIR to keep the report's table";
    QFile f(dir + "/" + AName);
    if (f.open(QIODevice::WriteOnly)) f.write(AData);
    return ("the report's table: " + f.fileName()).toStdString();
}

}  // namespace kx::test
