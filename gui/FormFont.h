#pragma once
// The font of every form: 8 pt of the system's sans serif (MS Sans Serif's -11 px at 96 dpi).

#include <QFont>

QFont FormFont();
