#!/usr/bin/env bash
# Draws the chat's own sticker sets (simple faces, one style per set) into
# assets/custom_face_resource/{4350,4351,4352}. Run again only to change them;
# the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets/custom_face_resource
colours=("#f6c945" "#f59a6b" "#7fc97f" "#6fa8dc" "#c27ba0" "#e06666" "#93c47d" "#ffd966")
mouths=("smile" "open" "flat" "wide" "smile" "open" "flat" "wide")
draw() { # folder prefix index shape
  local folder=$1 prefix=$2 i=$3 shape=$4
  local c=${colours[$((i-1))]} m=${mouths[$((i-1))]}
  local body
  case $shape in
    circle) body="circle 64,64 64,8" ;;
    square) body="roundrectangle 10,10 118,118 24,24" ;;
    cloud) body="ellipse 64,70 56,46 0,360" ;;
  esac
  local mouth
  case $m in
    smile) mouth="arc 40,60 88,96 20,160" ;;
    open) mouth="ellipse 64,84 14,12 0,360" ;;
    flat) mouth="line 44,86 84,86" ;;
    wide) mouth="arc 34,50 94,104 10,170" ;;
  esac
  mkdir -p "$out/$folder"
  convert -size 128x128 xc:none -strip \
    -fill "$c" -stroke "#5c4a2a" -strokewidth 4 -draw "$body" \
    -fill "#3b2f1e" -stroke none -draw "circle 46,54 46,$((54+6+i%3))" -draw "circle 82,54 82,$((54+6+i%3))" \
    -fill none -stroke "#3b2f1e" -strokewidth 5 -draw "$mouth" \
    -define png:compression-level=9 "PNG32:$out/$folder/${prefix}$(printf %02d "$i")@2x.png"
}
for i in 1 2 3 4 5 6 7 8; do
  draw 4350 yz "$i" circle
  draw 4351 ys "$i" square
  draw 4352 gcs "$i" cloud
done
