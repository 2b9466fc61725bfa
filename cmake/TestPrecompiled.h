// Precompiled into the test programs (pw_tests): GoogleTest, the standard headers the tests use
// most and, where the program's libraries put QtCore on its include path, its headers the tests
// use most. It only saves parsing: every test source still includes what it uses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#if __has_include(<QString>)
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#endif
