#!/usr/bin/python3
# Makes the vCard fixture written by python3-vobject (Debian); run once in this
# folder, the file is committed. vobject writes 3.0 cards with TYPE values in
# the case they were given ("cell", "work,fax"), ORG with its empty unit
# ("Café de la Gare;"), and a file of two cards. The phone-style 2.1 and the
# 4.0 cards beside it (phone21.vcf, card40.vcf) are typed by hand.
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


with open("vobject30.vcf", "w", encoding="utf-8", newline="") as f:
    f.write(first().serialize())
    f.write(second().serialize())
