// The GUI-stall benchmarks' figures: the longest stall of each round, summed up over the rounds
// as its median and maximum, printed against the blocking baseline measured in the same run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace paradas {

struct Cifras
{
    double mediana = 0;
    double maximo = 0;
};

inline Cifras resumir(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// One line: `nombre`, the median and the maximum, and when `base` is given the median's ratio to
// the baseline's, named `nombreBase`.
inline void imprimir(int ancho, const char *nombre, const Cifras &c, const Cifras *base, const char *nombreBase)
{
    std::printf("%-*s longest stall: median %8.1f ms, max %8.1f ms", ancho, nombre, c.mediana, c.maximo);
    if (base)
        std::printf("   (%.3fx %s)", c.mediana / base->mediana, nombreBase);
    std::printf("\n");
}

} // namespace paradas
