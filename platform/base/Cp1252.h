#pragma once
// Windows-1252, the 8-bit character set of the serial text and the settings
// file: conversion to and from Unicode.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace Cp1252 {
// The character of one byte. The five bytes Windows leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value,
// so every byte survives a round trip.
QChar ToChar(unsigned char byte);
QString ToUnicode(QByteArrayView bytes);
// Whether the set has this character (every byte's character, see ToChar).
bool Contains(QChar c);
// Characters outside the set become '?'.
QByteArray FromUnicode(QStringView text);
} // namespace Cp1252
