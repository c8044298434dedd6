#include "mando.h"

Mando::Mando(QObject *parent) : QObject(parent) {}

Mando::~Mando() = default;
