#!/usr/bin/env python3
"""Every Text and Label of the interface that shows data shows it as plain text.

Qt's Text and Label guess the format of their text by default (Text.AutoText): a text that looks
like markup is drawn as rich text, and rich text fetches the images it names, from the network
too. A text built from anything but the catalogue and literals (a file's contents, a model's
values, a number) must therefore say `textFormat: Text.PlainText`, or carry a comment inside the
item that starts with "// not plain text:" and says why.

A binding shows no data when it is made only of string literals and catalogue lookups
(`Tema.t(...)`, `pagina.t(...)`), joined with "+", chosen between with "?:", or put in upper or
lower case. Anything else (Tema.tf with values, a property, a number) is data.

Usage: texto_plano.py <folder of QML files> [--esperados <file>]
Without --esperados: prints each offending item as "<file>:<line>: <binding>" and exits with 1
when there is one. With it: the offending items (as "<file>: <binding>", one a line) must be
exactly those the file lists, which is how the check itself is tested.
"""
import os
import re
import sys

EXCEPCION = "// not plain text:"

TIPOS = re.compile(r"(?<![\w.])(?:[A-Za-z_]\w*\.)?(?:Text|Label)\s*\{")


def sin_cadenas(fuente):
    """The source with comments blanked and string contents replaced, same length and lines."""
    salida = list(fuente)
    i, n = 0, len(fuente)
    while i < n:
        if fuente.startswith("//", i):
            fin = fuente.find("\n", i)
            fin = n if fin < 0 else fin
            for k in range(i, fin):
                salida[k] = " "
            i = fin
        elif fuente.startswith("/*", i):
            fin = fuente.find("*/", i + 2)
            fin = n if fin < 0 else fin + 2
            for k in range(i, fin):
                if fuente[k] != "\n":
                    salida[k] = " "
            i = fin
        elif fuente[i] in "\"'`":
            comilla, j = fuente[i], i + 1
            while j < n and fuente[j] != comilla and fuente[j] != "\n":
                j += 2 if fuente[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                salida[k] = "x"
            i = j + 1
        else:
            i += 1
    return "".join(salida)


def propiedades(cuerpo, limpio):
    """The item's own bindings (not those of the items inside it): name -> (text, line offset)."""
    vistas, profundidad, linea = {}, 0, 0
    i, n = 0, len(limpio)
    while i < n:
        fin = limpio.find("\n", i)
        fin = n if fin < 0 else fin
        if profundidad == 0:
            m = re.match(r"\s*([A-Za-z_]\w*)\s*:", limpio[i:fin])
            if m and m.group(1) not in vistas:
                # The value runs to the end of the line, and on while brackets are open.
                inicio = i + m.end()
                j, abiertos = inicio, 0
                while j < n:
                    c = limpio[j]
                    if c in "([{":
                        abiertos += 1
                    elif c in ")]}":
                        if abiertos == 0:
                            break
                        abiertos -= 1
                    elif c == ";" and abiertos == 0:
                        break
                    elif c == "\n" and abiertos == 0:
                        # A binding goes on over a line that ends or starts with an operator.
                        hecho = limpio[inicio:j].rstrip()
                        siguiente = limpio[j + 1:].lstrip(" \t")
                        if not (hecho.endswith(tuple("?:+-*/&|,")) or siguiente.startswith(tuple("?:+-*/&|."))):
                            break
                    j += 1
                valor = " ".join(cuerpo[inicio:j].split())
                vistas[m.group(1)] = (valor, linea)
        for c in limpio[i:fin]:
            if c == "{":
                profundidad += 1
            elif c == "}":
                profundidad -= 1
        i, linea = fin + 1, linea + 1
    return vistas


def muestra_datos(expresion):
    """False when the binding is made only of literals and catalogue lookups."""
    e = sin_cadenas(expresion)
    e = re.sub(r"([\"'`])x*\1", "S", e)
    anterior = None
    while e != anterior:
        anterior = e
        e = re.sub(r"\b(?:[A-Za-z_]\w*\.)*t\(\s*[^()]*\)", "S", e)  # Tema.t(...), pagina.t(...)
        e = re.sub(r"S\s*\.\s*to(?:Locale)?(?:Upper|Lower)Case\((?:[^()]|\([^()]*\))*\)", "S", e)
        e = re.sub(r"\b(?:[A-Za-z_]\w*\.)*mayusculas\(\s*S\s*\)", "S", e)
        e = re.sub(r"\(\s*S\s*\)", "S", e)
        e = re.sub(r"S\s*\+\s*S", "S", e)
        # cond ? S : S, the condition being anything up to the start, an opening bracket or the
        # "?" or ":" of an enclosing choice.
        e = re.sub(r"(^|[(,:?])[^?():,]*(?:\([^()]*\)[^?():,]*)*\?\s*S\s*:\s*S", r"\1S", e)
    return e.strip() != "S"


def revisar(carpeta):
    hallados = []
    for raiz, _, archivos in os.walk(carpeta):
        for nombre in sorted(archivos):
            if not nombre.endswith(".qml"):
                continue
            ruta = os.path.join(raiz, nombre)
            relativa = os.path.relpath(ruta, carpeta).replace(os.sep, "/")
            with open(ruta, encoding="utf-8") as archivo:
                fuente = archivo.read()
            limpio = sin_cadenas(fuente)
            for m in TIPOS.finditer(limpio):
                inicio, profundidad, i = m.end(), 1, m.end()
                while i < len(limpio) and profundidad > 0:
                    profundidad += {"{": 1, "}": -1}.get(limpio[i], 0)
                    i += 1
                cuerpo, cuerpo_limpio = fuente[inicio:i - 1], limpio[inicio:i - 1]
                vistas = propiedades(cuerpo, cuerpo_limpio)
                if "text" not in vistas:
                    continue
                texto = vistas["text"][0]
                formato = vistas.get("textFormat", ("", 0))[0]
                if formato in ("Text.PlainText", "Label.PlainText"):
                    continue
                if not muestra_datos(texto):
                    continue
                propias = [linea.strip() for linea in cuerpo.split("\n")]
                if any(linea.startswith(EXCEPCION) and len(linea) > len(EXCEPCION) + 3
                       for linea in propias):
                    continue
                linea = fuente.count("\n", 0, m.start()) + 1
                hallados.append((relativa, linea, texto))
    return hallados


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--esperados"):
        print(__doc__)
        return 2
    hallados = revisar(sys.argv[1])
    if len(sys.argv) == 4:
        with open(sys.argv[3], encoding="utf-8") as archivo:
            esperados = [l.rstrip("\n") for l in archivo if l.strip() and not l.startswith("#")]
        vistos = ["%s: %s" % (relativa, texto) for relativa, _, texto in hallados]
        if sorted(vistos) != sorted(esperados):
            print("expected:\n  " + "\n  ".join(sorted(esperados)))
            print("found:\n  " + "\n  ".join(sorted(vistos)))
            return 1
        print("%d offending items found, as expected" % len(vistos))
        return 0
    for relativa, linea, texto in hallados:
        print("%s:%d: a Text or Label shows data without textFormat: Text.PlainText: %s"
              % (relativa, linea, texto))
    if hallados:
        print("Add textFormat: Text.PlainText, or a comment \"%s <why>\" inside the item." % EXCEPCION)
        return 1
    print("Every Text and Label that shows data shows it as plain text.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
