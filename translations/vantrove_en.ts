<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>CommandLine</name>
    <message>
        <source>L&apos;option --%1 est donnée deux fois.</source>
        <translation>The option --%1 is given twice.</translation>
    </message>
    <message>
        <source>Argument en trop&#xa0;: «&#xa0;%1&#xa0;».</source>
        <translation>One argument too many: “%1”.</translation>
    </message>
    <message>
        <source>Option inconnue&#xa0;: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>L&apos;option --%1 ne prend pas de valeur.</source>
        <translation>The option --%1 takes no value.</translation>
    </message>
    <message>
        <source>L&apos;option --%1 attend une valeur.</source>
        <translation>The option --%1 needs a value.</translation>
    </message>
    <message>
        <source>Ligne de commande refusée&#xa0;: %1</source>
        <translation>Command line refused: %1</translation>
    </message>
</context>
</TS>
