// Headers of nearly every test; compiled once for all test programs.
#pragma once
#include "cmake/pch_core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
