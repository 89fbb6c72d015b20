#!/usr/bin/env python3
"""Writes the vCard files the content editor's tests import, made by other
programs than ours: a vCard 3.0 card serialised by python3-vobject, the same
saved with a byte-order mark as Windows writers do, a vCard 4.0 card by
python3-vobject whose work telephone is a "tel:" URI with an extension, an
Android-style vCard 2.1 card whose values the standard library's
quoted-printable encoder writes, and an ISO-8859-1 vCard 2.1 card whose note
holds a CR LF and a lone LF, quoted-printable by binascii.

Usage: make_vcards.py OUTPUT_FOLDER
"""
import binascii
import os
import quopri
import sys

import vobject


def vobject_card(path, encoding='utf-8'):
    card = vobject.vCard()
    card.add('n').value = vobject.vcard.Name(family='Lee', given='Ann', prefix='Dr.')
    card.add('fn').value = 'Dr. Ann Lee'
    card.add('title').value = 'Engineer'
    card.add('org').value = ['Glyph & Co']
    card.add('email').value = 'ann.lee@example.org'
    work = card.add('tel')
    work.value = '+49 30 1234567'
    work.type_param = 'WORK'
    cell = card.add('tel')
    cell.value = '0049 170 7654321'
    cell.type_param = 'CELL'
    card.add('url').value = 'https://www.example.org/ann'
    adr = card.add('adr')
    adr.value = vobject.vcard.Address(street='Hauptstraße 5', city='Berlin', code='10115',
                                      country='Germany')
    card.add('note').value = 'first line\nsecond line'
    with open(path, 'w', encoding=encoding, newline='') as f:
        f.write(card.serialize())


def vobject40_card(path):
    card = vobject.vCard()
    card.add('version').value = '4.0'
    card.add('fn').value = 'Jean-Luc Picard'
    card.add('n').value = vobject.vcard.Name(family='Picard', given='Jean-Luc')
    work = card.add('tel')
    work.value = 'tel:+1-418-656-9254;ext=102'
    work.params['VALUE'] = ['uri']
    work.params['TYPE'] = ['work', 'voice']
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(card.serialize())


def qp(text):
    # Android writes a line end inside a value as "=0D=0A" and soft line
    # breaks as "=" CR LF; the encoder keeps hard line ends and ends soft ones
    # with LF.
    s = quopri.encodestring(text.encode('utf-8')).decode('ascii')
    s = s.replace('=\n', '\0').replace('\n', '=0D=0A')
    return s.replace('\0', '=\r\n')


def android_card(path):
    lines = [
        'BEGIN:VCARD',
        'VERSION:2.1',
        'N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:' + qp('Müller;Jürgen;;;'),
        'FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:' + qp('Jürgen Müller'),
        'TEL;CELL:+49 171 555 0199',
        'TEL;HOME:030 555 0123',
        'EMAIL;HOME:juergen@example.org',
        'ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:' + qp(';;Gartenweg 3;Köln;;50667;Deutschland'),
        'NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:' + qp('Grüße\naus Köln'),
        'END:VCARD',
        '',
    ]
    with open(path, 'wb') as f:
        f.write('\r\n'.join(lines).encode('ascii'))


def latin1_card(path):
    # A 2.1 card in ISO-8859-1 whose note holds a CR LF line end and a lone
    # LF, each byte of them quoted-printable ("=0D=0A", "=0A"), as binascii
    # encodes binary data.
    note = binascii.b2a_qp('Grüße\r\naus Köln\nund Bonn'.encode('latin-1'), istext=False).decode('ascii')
    lines = [
        'BEGIN:VCARD',
        'VERSION:2.1',
        'N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:' + binascii.b2a_qp('Müller;Jörg;;;'.encode('latin-1')).decode('ascii'),
        'NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:' + note,
        'END:VCARD',
        '',
    ]
    with open(path, 'wb') as f:
        f.write('\r\n'.join(lines).encode('ascii'))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    vobject_card(os.path.join(out, 'vobject30.vcf'))
    vobject_card(os.path.join(out, 'bom30.vcf'), encoding='utf-8-sig')
    vobject40_card(os.path.join(out, 'vobject40.vcf'))
    android_card(os.path.join(out, 'android21.vcf'))
    latin1_card(os.path.join(out, 'latin21.vcf'))


if __name__ == '__main__':
    main()
