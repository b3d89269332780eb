// Reference files under tests/data/ and the owner component that the Free Pascal
// reference programs stream: one object "Owner" of class "TRefOwner" with one
// published property that holds the object under test.
#pragma once

#include "platform/stream/Filer.h"
#include "platform/stream/Persistent.h"
#include "platform/stream/Streams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace kx::test {

// The bytes of tests/data/<folder>/<name>.
inline QByteArray ReadReference(const QString& folder, const QString& name)
{
    QFile f(kx::test::DataFile(folder) + QLatin1Char('/') + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << (folder + QLatin1Char('/') + name).toStdString();
    return f.readAll();
}

// The owner stream whose one property is obj's defined properties.
inline QByteArray OwnerStream(TPersistent& obj, const QString& property)
{
    TMemoryStream s;
    TWriter w(s);
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TRefOwner"));
    w.WriteStr(QStringLiteral("Owner"));
    w.SetPropPath(property + QLatin1Char('.'));
    obj.DefineProperties(w);
    w.WriteListEnd();  // end of properties
    w.WriteListEnd();  // end of children
    return s.Bytes();
}

// Reads the owner stream's one property into obj; the stream must hold nothing else.
inline void LoadOwnerStream(const QByteArray& bytes, TPersistent& obj, const QString& property)
{
    TMemoryStream s(bytes);
    TReader r(s);
    r.ReadSignature();
    EXPECT_EQ(r.ReadStr(), QStringLiteral("TRefOwner"));
    EXPECT_EQ(r.ReadStr(), QStringLiteral("Owner"));
    r.SetPendingProperty(r.ReadStr());
    r.SetPropPath(property + QLatin1Char('.'));
    obj.DefineProperties(r);
    EXPECT_FALSE(r.PropertyPending());
    r.ReadListEnd();
    r.ReadListEnd();
    EXPECT_EQ(r.BytesLeft(), 0);
}

}  // namespace kx::test
