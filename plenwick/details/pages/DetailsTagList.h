// The text form of an object's tags in the Details mode: joined with ";", and read back into a
// case-sensitively ordered set (each tag once).
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QString>

QString JoinTagList(const TextSet& tags);
TextSet ParseTagList(const QString& text);
