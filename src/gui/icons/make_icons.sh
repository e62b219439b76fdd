#!/bin/sh
# Draws the program's own button and row pictures (16 x 16) and its icon (32 x 32) with
# ImageMagick. Run in this folder; the PNG files are kept in the repository.
set -e
C="convert -size 16x16 xc:none"

# find: a magnifying glass
$C -fill none -stroke '#1f4e9a' -strokewidth 2 -draw 'circle 6,6 6,2' \
   -stroke '#6b4a1f' -strokewidth 3 -draw 'line 9,9 14,14' find.png
# always on top: a pin
$C -fill '#c0392b' -stroke '#7b241c' -draw 'circle 8,5 8,1' \
   -stroke '#555555' -strokewidth 2 -draw 'line 8,9 8,15' ontop.png
# options: a gear made of a ring and teeth
$C -fill '#5d6d7e' -stroke none -draw 'rectangle 7,0 9,15' -draw 'rectangle 0,7 15,9' \
   -draw 'polygon 2,3 3,2 14,13 13,14' -draw 'polygon 13,2 14,3 3,14 2,13' \
   -fill '#5d6d7e' -draw 'circle 8,8 8,3' -fill '#ffffff' -draw 'circle 8,8 8,6' options.png
# dictionary management: a closed book
$C -fill '#2e86c1' -stroke '#1b4f72' -draw 'rectangle 3,1 13,14' \
   -fill '#fdfefe' -stroke none -draw 'rectangle 4,12 13,13' \
   -stroke '#fdfefe' -draw 'line 6,4 11,4' -draw 'line 6,6 11,6' manage.png
# favourites: a star
$C -fill '#f1c40f' -stroke '#b7950b' -draw 'polygon 8,1 10,6 15,6 11,9 13,15 8,11 3,15 5,9 1,6 6,6' favourites.png
# look up selected text: a marked line with a small glass
$C -fill '#f9e79f' -stroke none -draw 'rectangle 1,3 10,7' -stroke '#333333' -draw 'line 1,10 9,10' \
   -fill none -stroke '#1f4e9a' -strokewidth 1.5 -draw 'circle 11,10 11,7' -draw 'line 13,12 15,15' lookup.png
# font: a large letter A
$C -fill none -stroke '#17202a' -strokewidth 2 -draw 'polyline 2,15 8,1 14,15' -draw 'line 5,10 11,10' font.png
# transliteration font: an a with a macron
$C -fill none -stroke '#6c3483' -strokewidth 2 -draw 'line 4,2 12,2' \
   -draw 'circle 8,10 8,6' -draw 'line 12,6 12,15' sanskrit.png
# print: a printer with a sheet
$C -fill '#ffffff' -stroke '#566573' -draw 'rectangle 4,1 12,7' \
   -fill '#85929e' -draw 'rectangle 1,6 15,12' -fill '#ffffff' -draw 'rectangle 4,10 12,15' print.png
# save: a floppy disk
$C -fill '#2874a6' -stroke '#1b4f72' -draw 'rectangle 1,1 14,14' \
   -fill '#ffffff' -stroke none -draw 'rectangle 4,2 11,6' -fill '#d6dbdf' -draw 'rectangle 4,9 11,14' save.png
# help: a question mark in a circle
$C -fill '#2e86c1' -stroke none -draw 'circle 8,8 8,1' \
   -fill none -stroke '#ffffff' -strokewidth 2 -draw 'arc 5,3 11,9 180,20' -draw 'line 8,9 8,10' \
   -fill '#ffffff' -stroke none -draw 'rectangle 7,12 9,13' help.png
# result rows: a hollow and a filled marker
$C -fill none -stroke '#7f8c8d' -draw 'rectangle 4,4 11,11' row.png
$C -fill '#1e8449' -stroke '#145a32' -draw 'polygon 4,3 12,8 4,13' row-selected.png
# the program's icon: an open book with a red seal
convert -size 32x32 xc:none -fill '#fdfefe' -stroke '#1b4f72' -strokewidth 2 \
   -draw 'polygon 2,6 15,9 15,29 2,26' -draw 'polygon 30,6 17,9 17,29 30,26' \
   -stroke '#5d6d7e' -strokewidth 1 -draw 'line 5,12 12,14' -draw 'line 5,16 12,18' -draw 'line 20,14 27,12' \
   -fill '#c0392b' -stroke none -draw 'rectangle 20,18 27,24' lexivo.png
