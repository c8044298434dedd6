// Lanzador's play, adapter, menu-exchange and desktop methods.
// PENDIENTE: placeholder bodies until the launch lands; every one reports failure.
#include "lanzador.h"

QVariantList Lanzador::tarjetasGraficas() const { return {}; }
bool Lanzador::iniciar(const QVariantMap &, const QVariantMap &) { return false; }
void Lanzador::detener() {}
QVariantMap Lanzador::sincronizarMenu() { return {}; }
void Lanzador::abrirCarpeta(const QString &) const {}
void Lanzador::abrirRegistro() const {}
void Lanzador::exportDiagnostics() {}
bool Lanzador::markDiagnostic(const QString &) { return false; }
bool Lanzador::crearAccesoDirecto(bool) const { return false; }
QString Lanzador::guardarPortada(const QString &) const { return {}; }
void Lanzador::borrarPortada() const {}
bool Lanzador::esRecorte(const QString &) const { return false; }
QString Lanzador::rutaRegistro() const { return {}; }
void Lanzador::aplicarTarjeta(const QString &, const QString &, QProcessEnvironment &) const {}
void Lanzador::terminado(int, QProcess::ExitStatus) {}
bool Lanzador::jugando() const { return proceso && proceso->state() != QProcess::NotRunning; }
Lanzador::~Lanzador() = default;
