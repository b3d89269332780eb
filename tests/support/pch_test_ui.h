// Headers of nearly every window test; compiled once for those programs.
#pragma once
#include "cmake/pch_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
