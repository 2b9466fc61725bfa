// Precompiled into the libraries of eight or more sources (pw_library): the standard headers
// the sources use most and, where the library has Qt on its include path, Qt's most used
// headers (with Qt Widgets for the UI libraries). It only saves parsing: every source still
// includes what it uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if __has_include(<QString>)
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#endif

#if __has_include(<QWidget>)
#include <QPainter>
#include <QWidget>
#endif
