// Lanzador's save-copy and slot methods.
// PENDIENTE: placeholder bodies until the save copies land; every one reports failure.
#include "lanzador.h"

QString Lanzador::rutaTarjeta(const QString &) const { return {}; }
QVariantList Lanzador::partidas(const QString &) const { return {}; }
QVariantList Lanzador::partidasIndividuales(const QString &) const { return {}; }
bool Lanzador::seleccionarPartida(const QString &, int) { return false; }
QString Lanzador::guardarPartida(const QString &, const QString &, const QString &) const { return {}; }
QString Lanzador::importarPartida(const QString &, const QString &) const { return {}; }
bool Lanzador::restaurarPartida(const QString &, const QString &, const QString &) { return false; }
bool Lanzador::borrarPartida(const QString &, const QString &) const { return false; }
QString Lanzador::nuevaPartida(const QString &, const QByteArray &, const QString &, const QString &) const { return {}; }
bool Lanzador::nombreValido(const QString &) { return false; }
