#!/usr/bin/env python3
"""varuno-host on the embedded demo under Xvfb, driven only by real X input
(xdotool: mouse moves, clicks, keys) and read only from real windows (their
titles, xwd captures, the files it writes).

usage: host_acceptance.py VARUNO_HOST [CAPTURES_DIR]
With CAPTURES_DIR the form, its calendar and the question box are saved
there as PNG (the README's pictures in docs/).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import re
import zlib

HOST = sys.argv[1]
CAPTURES = sys.argv[2] if len(sys.argv) > 2 else None
DISPLAY = None  # the one Xvfb chose
WAIT = 30.0  # seconds for any window or file: the ASan build is slow

# Positions in the form, relative to the host window: the form's layout at
# its default font, as the captures in docs/ show it.
FECHA_INICIAL = (288, 143)
FECHA_FINAL = (288, 177)
CALENDARIO_INICIAL = (354, 143)
LISTADO_EXCEL = (410, 183)
BOTON_ARCHIVO = (1026, 224)
ABRIR_EXCEL = (1064, 224)
PRELIMINAR = (527, 825)
ACEPTAR_QBE = (583, 51)


def fail(message):
    print('FALLO: ' + message)
    try:
        path = os.path.join(tempfile.gettempdir(), 'varuno-gui-fallo.png')
        capture('root', path, always=True)
        print('pantalla al fallar: ' + path)
    except Exception:
        pass
    sys.exit(1)


def x(*args, check=True):
    r = subprocess.run(['xdotool', *map(str, args)], capture_output=True, text=True,
                       env=dict(os.environ, DISPLAY=DISPLAY))
    if check and r.returncode != 0:
        fail('xdotool %s: %s' % (' '.join(map(str, args)), r.stderr.strip()))
    return r.stdout.strip()


names = {}  # window id -> title when last seen


def visible(pattern):
    """Ids of the program's viewable windows whose title matches the regex
    (from the window tree: xdotool's search misses some message boxes)."""
    tree = subprocess.run(['xwininfo', '-root', '-tree'], capture_output=True,
                          env=dict(os.environ, DISPLAY=DISPLAY)).stdout.decode('utf-8', 'replace')
    shown = []
    for w, name in re.findall(r'(0x[0-9a-f]+) "((?:[^"\\]|\\.)*)": \("varuno-host"', tree):
        if re.search(pattern, name):
            info = subprocess.run(['xwininfo', '-id', w], capture_output=True,
                                  env=dict(os.environ, DISPLAY=DISPLAY)).stdout.decode('utf-8', 'replace')
            if 'IsViewable' in info:
                shown.append(w)
                names[w] = name
    return shown


def wait_window(pattern, what, gone=False):
    end = time.time() + WAIT
    while time.time() < end:
        found = visible(pattern)
        if bool(found) != gone:
            return found[-1] if found else None
        time.sleep(0.2)
    fail('%s: %s' % (what, 'sigue abierta' if gone else 'no apareció ninguna ventana «%s»' % pattern))


def title(w):
    return names.get(w, '')


def click(w, pos, times=1):
    x('mousemove', '--window', w, pos[0], pos[1])
    x('click', '--repeat', times, '1')
    time.sleep(0.2)


def key(*keys):
    x('key', '--delay', 40, *keys)
    time.sleep(0.1)


def type_text(text):
    x('type', '--delay', 30, text)
    time.sleep(0.1)


def retype(w, pos, text):
    """Clicks into a field, deletes what it holds and types text."""
    click(w, pos)
    key('End', *(['BackSpace'] * 12))
    type_text(text)


def capture(w, name, always=False):
    """The window as a PNG in CAPTURES (xwd's 24- or 32-bit pixels)."""
    if not CAPTURES and not always:
        return
    data = subprocess.run(['xwd', '-silent'] + (['-root'] if w == 'root' else ['-id', w]), capture_output=True, check=True,
                          env=dict(os.environ, DISPLAY=DISPLAY)).stdout
    f = struct.unpack('>25I', data[:100])
    header, width, height, order, bpp, line, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
    n, start = bpp // 8, header + ncolors * 12
    rows = []
    for y in range(height):
        row = data[start + y * line:start + y * line + width * n]
        px = bytearray()
        for i in range(0, width * n, n):
            p = row[i:i + n] if order == 0 else row[i:i + n][::-1]
            px += bytes((p[2], p[1], p[0]))
        rows.append(b'\0' + bytes(px))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))
    with open(os.path.join(CAPTURES or '', name), 'wb') as out:
        out.write(png)


def xlsx_rows(path):
    """Row count of the workbook's first sheet."""
    with zipfile.ZipFile(path) as z:
        sheet = z.read('xl/worksheets/sheet1.xml').decode('utf-8')
    return len(re.findall(r'<row\b', sheet))


def answer_question_yes():
    """The question after an empty selection: Alt+S is Spanish "&Sí"; in
    English ("&Yes") the box would stay."""
    box = wait_window('^varuno-host$', 'la pregunta de la selección')
    capture(box, 'anfitrion-pregunta.png')
    key('alt+s')
    end = time.time() + 5
    while box in visible('^varuno-host$'):
        if time.time() > end:
            key('alt+y')
            fail('la pregunta no tiene el botón «Sí» (Alt+S): ¿botones en inglés?')
        time.sleep(0.2)


def finish_run(what):
    """The run's closing note, accepted with Enter."""
    note = wait_window('^Nota - ', what)
    key('Return')
    wait_window('^Nota - ', what, gone=True)
    return note


def main():
    if not shutil.which('Xvfb'):
        print('OMITIDA: falta Xvfb (scripts/install lo instala)')
        return 0
    for tool in ('xdotool', 'xwd', 'xwininfo', 'xprop', 'matchbox-window-manager'):
        if not shutil.which(tool):
            fail('falta %s: ejecute scripts/install' % tool)
    work = tempfile.mkdtemp(prefix='varuno-gui-')
    procs = []
    try:
        global DISPLAY
        read_end, write_end = os.pipe()
        procs.append(subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x900x24',
                                       '-nolisten', 'tcp'], pass_fds=(write_end,),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as chosen:
            number = chosen.readline().strip()
        if not number:
            fail('Xvfb no arrancó')
        DISPLAY = ':' + number
        env = dict(os.environ, DISPLAY=DISPLAY, XDG_DATA_HOME=os.path.join(work, 'datos'),
                   XDG_CONFIG_HOME=os.path.join(work, 'config'), XDG_RUNTIME_DIR=work,
                   HOME=work, LANG='C.UTF-8', LC_ALL='C.UTF-8')
        env.pop('QT_QPA_PLATFORM', None)
        # The window manager gives the keyboard focus and a maximised form
        # (the positions above); the host starts once it manages the screen.
        wm_log = open(os.path.join(work, 'wm.log'), 'w')
        procs.append(subprocess.Popen(['matchbox-window-manager', '-use_titlebar', 'yes'], env=env,
                                      stdin=subprocess.DEVNULL, stdout=wm_log, stderr=subprocess.STDOUT))
        end = time.time() + WAIT
        while '_NET_SUPPORTING_WM_CHECK(WINDOW)' not in subprocess.run(
                ['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], capture_output=True, text=True, env=env).stdout:
            if time.time() > end:
                wm_log.flush()
                fail('el gestor de ventanas no arrancó: ' + open(wm_log.name).read().strip())
            time.sleep(0.1)
        log = open(os.path.join(work, 'host.log'), 'w')
        host = subprocess.Popen([HOST], env=env, stdout=log, stderr=subprocess.STDOUT)
        procs.append(host)
        form = wait_window('^Varuno - Reporte Nivel de Endeudamiento$', 'la ventana del anfitrión')
        end = time.time() + WAIT
        while int(re.search(r'Width: (\d+)', subprocess.run(['xwininfo', '-id', form], capture_output=True,
                                                           text=True, env=env).stdout).group(1)) < 1200:
            if time.time() > end:
                fail('el gestor de ventanas no maximizó la forma')
            time.sleep(0.1)
        time.sleep(2)  # the form logs in and fills its lists when first shown

        # The calendar in Spanish, then cancelled with its cross (Escape).
        click(form, CALENDARIO_INICIAL)
        calendar = wait_window('^Varuno Calendario$', 'el calendario')
        time.sleep(0.5)
        capture(calendar, 'anfitrion-calendario.png')
        key('Escape')
        wait_window('^Varuno Calendario$', 'el calendario', gone=True)

        # Selection with empty criteria: every contract, after the question.
        key('alt+s')
        qbe = wait_window('^VARUNO QBE', 'el diálogo de selección')
        # It reads its saved criteria after showing: click until it answers.
        end = time.time() + WAIT
        while not visible('^varuno-host$') and time.time() < end:
            if qbe in visible('^VARUNO QBE'):
                click(qbe, ACEPTAR_QBE)
            time.sleep(1)
        answer_question_yes()

        # Both dates typed into the embedded form.
        retype(form, FECHA_INICIAL, '01/06/2026')
        retype(form, FECHA_FINAL, '30/06/2026')
        capture(form, 'anfitrion-forma.png')
        click(form, PRELIMINAR)
        finish_run('el aviso del fin del reporte')
        preview = wait_window('^Vista previa - ', 'la vista previa')
        m = re.search(r'Página 1 de (\d+)', title(preview))
        if not m:
            fail('el título de la vista previa no dice la página: «%s»' % title(preview))
        pages = int(m.group(1))
        if pages < 2:
            fail('la vista previa tiene %d páginas' % pages)
        key('Escape')
        if visible('^Vista previa - '):
            x('windowclose', preview, check=False)
        wait_window('^Vista previa - ', 'la vista previa', gone=True)

        # The listing: its file name typed in the file dialog.
        target = os.path.join(work, 'listado.xlsx')
        click(form, LISTADO_EXCEL)
        click(form, ABRIR_EXCEL)
        click(form, BOTON_ARCHIVO)
        dialog = wait_window('Excel|Archivo|Guardar', 'el diálogo del archivo')
        time.sleep(0.5)
        key('ctrl+a')
        type_text(target)
        key('Return')
        wait_window('^' + re.escape(title(dialog)) + '$', 'el diálogo del archivo', gone=True)
        click(form, PRELIMINAR)
        end = time.time() + WAIT
        while not os.path.exists(target) and time.time() < end:
            if visible('^Nota - '):
                key('Return')
            time.sleep(0.2)
        if not os.path.exists(target):
            fail('no se escribió %s' % target)
        time.sleep(0.5)
        rows = xlsx_rows(target)
        # One row per contract below the heading: as many as the pages.
        if rows - 1 != pages:
            fail('el libro tiene %d filas de contratos para %d páginas' % (rows - 1, pages))
        print('vista previa: %d páginas; listado: %d filas' % (pages, rows))
        print('1 passed, 0 failed')
        return 0
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
