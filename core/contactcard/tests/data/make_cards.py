#!/usr/bin/python3
# Makes the vCard fixtures written by python3-vobject (Debian); run once in this
# folder, the files are committed. vobject writes 3.0 cards with TYPE values in
# the case they were given ("cell", "work,fax"), ORG with its empty unit
# ("Café de la Gare;"), and a file of two cards (vobject30.vcf); the same
# first card saved with a byte-order mark, as Windows writers do (bom30.vcf);
# a 4.0 card whose telephones are "tel:" URIs, one with an extension, the ";"
# before it escaped as vobject writes it (vobject40.vcf). The phone-style 2.1
# and the 4.0 cards beside them (phone21.vcf, card40.vcf) are typed by hand.
# A 2.1 card in ISO-8859-1 whose note ends a line with CR LF and another with
# a lone LF, every byte of them quoted-printable as binascii encodes binary
# data ("=0D=0A", "=0A") (latin21.vcf).
import binascii

import vobject


def first():
    c = vobject.vCard()
    c.add("n").value = vobject.vcard.Name(family="Dupont", given="Marie", prefix="Mme")
    c.add("fn").value = "Mme Marie Dupont"
    c.add("org").value = ["Caf\u00e9 de la Gare", ""]
    for number, types in [("+33 1 23 45 67 89", ["cell"]), ("+33 1 98 76 54 32", ["work", "voice"]),
                          ("+33 1 11 11 11 11", ["work", "fax"])]:
        t = c.add("tel")
        t.value = number
        t.params["TYPE"] = types
    e = c.add("email")
    e.value = "marie@example.fr"
    e.type_param = "internet"
    a = c.add("adr")
    a.value = vobject.vcard.Address(street="1 rue de la Paix", city="Paris", code="75002", country="France")
    a.type_param = "work"
    c.add("note").value = "ligne un\nligne deux"
    return c


def second():
    c = vobject.vCard()
    c.add("n").value = vobject.vcard.Name(family="Second", given="Card")
    c.add("fn").value = "Card Second"
    return c


def version40():
    c = vobject.vCard()
    c.add("version").value = "4.0"
    c.add("fn").value = "Jean-Luc Picard"
    c.add("n").value = vobject.vcard.Name(family="Picard", given="Jean-Luc")
    for number, types in [("tel:+1-418-656-9254;ext=102", ["work", "voice"]), ("tel:+1-418-555-0111", ["cell"])]:
        t = c.add("tel")
        t.value = number
        t.params["VALUE"] = ["uri"]
        t.params["TYPE"] = types
    c.add("email").value = "jl@example.com"
    return c


with open("vobject30.vcf", "w", encoding="utf-8", newline="") as f:
    f.write(first().serialize())
    f.write(second().serialize())
with open("bom30.vcf", "w", encoding="utf-8-sig", newline="") as f:
    f.write(first().serialize())
with open("vobject40.vcf", "w", encoding="utf-8", newline="") as f:
    f.write(version40().serialize())


def qp(text):
    return binascii.b2a_qp(text.encode("latin-1"), istext=False).decode("ascii")


with open("latin21.vcf", "wb") as f:
    f.write("\r\n".join([
        "BEGIN:VCARD",
        "VERSION:2.1",
        "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:" + qp("M\u00fcller;J\u00f6rg;;;"),
        "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:" + qp("Gr\u00fc\u00dfe\r\naus K\u00f6ln\nund Bonn"),
        "END:VCARD",
        "",
    ]).encode("ascii"))
