#pragma once

#include <QList>
#include <QString>

#include "utils/tuple2.h"

// Finding the files of a generated answer: its code blocks, their names and the page they belong to.
namespace AutoCodeParse {

// (file name, code) of every block, names kept below the spell folder; one ("python.py", code) pair
// for an answer in Python; nothing without a block.
QList<Tuple2> parseChat(const QString &text);

// A model-written name made relative and kept below the folder: "\" becomes "/", drive and root
// prefixes, "." and ".." segments are dropped.
QString safeRelativePath(const QString &name);

}  // namespace AutoCodeParse
