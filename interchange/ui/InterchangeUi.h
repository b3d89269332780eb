// The interchange's windows side: the pictures that command files take of the result
// chart windows, and sending the open project through the desktop's mail client.
#pragma once

#include "interchange/XmlCommandOutputs.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <cstdint>
#include <functional>

namespace kx {

class TKVBaseReportForm;

// The picture of a chart report for a command-file output, 1000 by 800 pixels: the
// production and transmission graphics over RepStart..RepEnd of year RepYearNdx
// (header hidden), the duration curves of RepResource, the layout (20090) as the
// diagram of the first site, any other report window as it shows its data. Null when
// the window is no picture window.
QImage TakeXmlOutputPicture(TKVBaseReportForm& Form, const TRepDefRec& Rec);

// Starts the desktop's mail client (xdg-email) with a prepared message and watches it
// without blocking: when it cannot start or ends with a failure, OnFailure gets the
// reason (once, on the main thread). False when the message could not be handed over
// at all (an address that reads as an option).
bool StartMailClient(const QStringList& Recipients, const QString& Subject, const QString& Body,
                     const QStringList& Attachments, std::function<void(const QString& Reason)> OnFailure);

// The main window's mail routine: RecepientEMail (when not empty) as the one
// recipient, FileName (when not empty) as the attachment; the recipient and the send
// are left to the user in the mail client. A failure is shown as a message. Always 0.
int32_t SendMailMAPI(const QString& Subject, const QString& Body, const QString& FileName, const QString& SenderName,
                     const QString& SenderEMail, const QString& RecepientName, const QString& RecepientEMail);

// Fills the picture hook of the command-file outputs and the main window's mail
// service; the unregistering empties both.
void RegisterInterchangeUi();
void UnregisterInterchangeUi();

}  // namespace kx
