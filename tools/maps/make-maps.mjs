// Draws one SVG map per country of the sample data from Natural Earth outlines
// (world-atlas, public domain): sea with a graticule, neighbouring land in sand,
// the country itself in green, its capital, a scale bar, a compass and a title board.
// Beside each SVG it writes the picture's bounds file (same name, .json): the projection
// with the exact parameters the drawing used, so the app can place sites on the picture.
// Usage: node make-maps.mjs OUT_DIR [SIZE]
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import * as d3 from "d3-geo";
import * as topojson from "topojson-client";

const require = createRequire(import.meta.url);
// Small countries use the 1:10m outlines; larger ones the 1:50m ones, whose coasts are
// detailed enough at this size and keep the pictures small.
const ATLAS = {
  "10m": require("world-atlas/countries-10m.json"),
  "50m": require("world-atlas/countries-50m.json"),
};

// Sample-data countries in their server order, with the area each map shows
// (west, south, east, north in degrees) and the capital that gets a marker.
const COUNTRIES = [
  { file: "spain.png", name: "Spain", id: "724", box: [-9.8, 35.7, 4.6, 43.9], capital: ["Madrid", -3.70, 40.42] },
  { file: "united-kingdom.png", name: "United Kingdom", id: "826", box: [-8.4, 49.8, 2.0, 60.9], capital: ["London", -0.13, 51.51] },
  { file: "netherlands.png", name: "Netherlands", id: "528", box: [3.3, 50.7, 7.3, 53.6], capital: ["Amsterdam", 4.90, 52.37] },
  { file: "poland.png", name: "Poland", id: "616", box: [14.0, 49.0, 24.2, 54.9], capital: ["Warsaw", 21.01, 52.23] },
  { file: "kenya.png", name: "Kenya", id: "404", box: [33.9, -4.8, 41.95, 5.1], capital: ["Nairobi", 36.82, -1.29] },
  { file: "costa-rica.png", name: "Costa Rica", id: "188", box: [-86.0, 8.0, -82.5, 11.3], capital: ["San José", -84.09, 9.93] },
  { file: "australia.png", name: "Australia", id: "036", box: [112.9, -43.8, 153.7, -10.6], capital: ["Canberra", 149.13, -35.28] },
];

const C = {
  seaTop: "#b5dbea", seaBottom: "#8ec3dc", graticule: "#ffffff", coastGlow: "#d9eef5",
  land: "#f1e8cf", landEdge: "#c7b68c", home: "#86b85a", homeDeep: "#4f8f3c", homeEdge: "#1f4a26",
  ink: "#2a3a2c", wood: "#8c5b31", woodLight: "#c8955e", woodDeep: "#4a2e17", cream: "#fff7e2",
};

const num = (v) => (Math.round(v * 10) / 10).toString();

function esc(s) {
  return s.replace(/&/g, "&amp;").replace(/</g, "&lt;");
}

// Round distance for the scale bar: the largest 1/2/5 x 10^n not above the limit.
function niceKm(limit) {
  const p = Math.pow(10, Math.floor(Math.log10(limit)));
  for (const m of [5, 2, 1]) if (m * p <= limit) return m * p;
  return p;
}

// The picture's projection as the app reads it: Lambert azimuthal equal-area on the unit
// sphere about `centre`, then x = centre.x + scale * X, y = centre.y - scale * Y in pixels.
// west/south/east/north is the area the map was fitted to; the app pins only positions inside it.
function boundsOf(country, projection, size) {
  const [lambda, phi, gamma] = projection.rotate();
  if (gamma !== 0) throw new Error(`${country.name}: a rotated picture is not described by its bounds`);
  const [x, y] = projection.translate();
  const [w, s, e, n] = country.box;
  return {
    picture: country.file,
    width: size,
    height: size,
    projection: "azimuthal-equal-area",
    centre: { longitude: -lambda, latitude: -phi, x, y },
    scale: projection.scale(),
    west: w, south: s, east: e, north: n,
  };
}

function drawMap(country, features, size) {
  const W = size, H = size;
  const top = Math.round(H * 0.15);           // room for the title board
  const pad = Math.round(W * 0.06);
  const [w, s, e, n] = country.box;
  const centre = [(w + e) / 2, (s + n) / 2];
  const frame = { type: "MultiPoint", coordinates: [] };
  for (let i = 0; i <= 8; i++) {
    const t = i / 8;
    frame.coordinates.push([w + (e - w) * t, s], [w + (e - w) * t, n], [w, s + (n - s) * t], [e, s + (n - s) * t]);
  }
  // Only the hemisphere around the map: the far side would wrap around the picture.
  const projection = d3.geoAzimuthalEqualArea()
    .rotate([-centre[0], -centre[1]])
    .clipAngle(80)
    .fitExtent([[pad, top + pad * 0.4], [W - pad, H - pad * 1.3]], frame)
    .clipExtent([[-20, -20], [W + 20, H + 20]]);
  const geo = d3.geoPath(projection);

  // Both files come from this one projection, so the pins land where the drawing put things.
  const bounds = boundsOf(country, projection, size);

  const home = features.find((f) => f.id === country.id || f.properties.name === country.name);
  if (!home) throw new Error(`no outline for ${country.name}`);
  const others = features.filter((f) => f !== home).map((f) => geo(f)).filter(Boolean).join("");
  const homePath = geo(home);

  // Graticule spacing suited to the shown area.
  const span = Math.max(e - w, n - s);
  const step = span > 20 ? 5 : span > 6 ? 2 : 1;
  const graticule = geo(d3.geoGraticule().step([step, step]).extent([[-180, -89.9], [180, 89.9]])());

  // Scale bar: kilometres across a quarter of the picture, measured at the map's centre.
  const a = projection.invert([W / 2, H / 2]);
  const b = projection.invert([W / 2 + W / 4, H / 2]);
  const kmQuarter = d3.geoDistance(a, b) * 6371;
  const km = niceKm(kmQuarter);
  const barPx = (W / 4) * (km / kmQuarter);

  const out = [];
  out.push(`<?xml version="1.0" encoding="UTF-8"?>`);
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">`);
  out.push(`<title>Map of ${esc(country.name)}</title>`);
  out.push(`<defs>
<linearGradient id="sea" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${C.seaTop}"/><stop offset="1" stop-color="${C.seaBottom}"/></linearGradient>
<linearGradient id="home" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${C.home}"/><stop offset="1" stop-color="${C.homeDeep}"/></linearGradient>
<linearGradient id="board" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${C.woodLight}"/><stop offset="0.25" stop-color="#ad7744"/><stop offset="1" stop-color="${C.wood}"/></linearGradient>
</defs>`);
  out.push(`<rect width="${W}" height="${H}" fill="url(#sea)"/>`);
  out.push(`<path d="${graticule}" fill="none" stroke="${C.graticule}" stroke-opacity="0.45" stroke-width="${num(W / 900)}"/>`);
  // coastal glow: every coast drawn thick in pale water first
  out.push(`<path d="${others}${homePath}" fill="${C.coastGlow}" stroke="${C.coastGlow}" stroke-width="${num(W / 90)}" stroke-linejoin="round"/>`);
  out.push(`<path d="${others}" fill="${C.land}" stroke="${C.landEdge}" stroke-width="${num(W / 640)}" stroke-linejoin="round"/>`);
  out.push(`<path d="${homePath}" fill="${C.homeEdge}" fill-opacity="0.25" transform="translate(${num(W / 400)} ${num(W / 300)})"/>`);
  out.push(`<path d="${homePath}" fill="url(#home)" stroke="${C.homeEdge}" stroke-width="${num(W / 400)}" stroke-linejoin="round"/>`);

  // capital
  const [cname, clon, clat] = country.capital;
  const [cx, cy] = projection([clon, clat]);
  const r = W / 110;
  out.push(`<circle cx="${num(cx)}" cy="${num(cy)}" r="${num(r * 1.6)}" fill="${C.cream}" fill-opacity="0.85"/>`);
  out.push(`<circle cx="${num(cx)}" cy="${num(cy)}" r="${num(r)}" fill="#c8553d" stroke="${C.homeEdge}" stroke-width="${num(W / 600)}"/>`);
  const fs_ = Math.round(W / 30);
  const leftSide = cx > W * 0.7;
  const tx = leftSide ? cx - r * 2.4 : cx + r * 2.4;
  const anchor = leftSide ? ` text-anchor="end"` : "";
  out.push(`<text x="${num(tx)}" y="${num(cy + fs_ * 0.35)}" font-family="Myriad Pro" font-size="${fs_}" fill="${C.cream}" fill-opacity="0.8"${anchor} transform="translate(1.5 1.5)">${esc(cname)}</text>`);
  out.push(`<text x="${num(tx)}" y="${num(cy + fs_ * 0.35)}" font-family="Myriad Pro" font-size="${fs_}" fill="${C.ink}"${anchor}>${esc(cname)}</text>`);

  // title board across the top
  const bw = W * 0.62, bh = top * 0.62, bx = (W - bw) / 2, by = top * 0.2;
  out.push(`<rect x="${num(bx + 4)}" y="${num(by + 7)}" width="${num(bw)}" height="${num(bh)}" rx="${num(bh * 0.22)}" fill="${C.woodDeep}" fill-opacity="0.35"/>`);
  out.push(`<rect x="${num(bx)}" y="${num(by)}" width="${num(bw)}" height="${num(bh)}" rx="${num(bh * 0.22)}" fill="url(#board)" stroke="${C.woodDeep}" stroke-width="${num(W / 400)}"/>`);
  for (let i = 1; i <= 4; i++) {
    const gy = by + (bh * i) / 5;
    out.push(`<path d="M${num(bx + bh * 0.25)} ${num(gy)} C${num(bx + bw * 0.3)} ${num(gy - 3)} ${num(bx + bw * 0.6)} ${num(gy + 4)} ${num(bx + bw - bh * 0.25)} ${num(gy)}" fill="none" stroke="${C.woodDeep}" stroke-opacity="0.18" stroke-width="${num(W / 700)}"/>`);
  }
  const titleSize = Math.round(bh * (country.name.length > 12 ? 0.52 : 0.6));
  out.push(`<text x="${num(W / 2)}" y="${num(by + bh * 0.5 + titleSize * 0.33)}" font-family="Lotta Script" font-size="${titleSize}" fill="${C.cream}" text-anchor="middle">${esc(country.name)}</text>`);

  // scale bar, bottom left
  const sx = pad * 0.7, sy = H - pad * 0.55, sh = W / 120;
  out.push(`<rect x="${num(sx - 10)}" y="${num(sy - sh - fs_ * 1.3)}" width="${num(barPx + 20)}" height="${num(sh + fs_ * 1.3 + 12)}" rx="8" fill="${C.cream}" fill-opacity="0.75"/>`);
  out.push(`<rect x="${num(sx)}" y="${num(sy - sh)}" width="${num(barPx / 2)}" height="${num(sh)}" fill="${C.ink}"/>`);
  out.push(`<rect x="${num(sx + barPx / 2)}" y="${num(sy - sh)}" width="${num(barPx / 2)}" height="${num(sh)}" fill="${C.cream}" stroke="${C.ink}" stroke-width="1.5"/>`);
  out.push(`<text x="${num(sx + barPx / 2)}" y="${num(sy - sh - 8)}" font-family="Myriad Pro" font-size="${Math.round(fs_ * 0.8)}" fill="${C.ink}" text-anchor="middle">${km} km</text>`);

  // compass, bottom right
  const rx = W - pad * 1.1, ry = H - pad * 1.2, rr = W / 28;
  out.push(`<g transform="translate(${num(rx)} ${num(ry)})">
<circle r="${num(rr * 1.25)}" fill="${C.cream}" fill-opacity="0.75" stroke="${C.ink}" stroke-width="1.5"/>
<path d="M0 ${num(-rr)} L${num(rr * 0.28)} 0 L0 ${num(rr)} L${num(-rr * 0.28)} 0 Z" fill="${C.ink}" fill-opacity="0.35"/>
<path d="M0 ${num(-rr)} L${num(rr * 0.28)} 0 L${num(-rr * 0.28)} 0 Z" fill="#c8553d"/>
<text x="0" y="${num(-rr * 1.38)}" font-family="Myriad Pro" font-size="${Math.round(fs_ * 0.8)}" fill="${C.ink}" text-anchor="middle">N</text>
</g>`);

  // credit
  out.push(`<text x="${num(W - pad * 0.4)}" y="${num(H - pad * 0.2)}" font-family="Myriad Pro" font-size="${Math.round(fs_ * 0.5)}" fill="${C.ink}" fill-opacity="0.6" text-anchor="end">Outlines: Natural Earth</text>`);
  out.push(`</svg>`);
  return { svg: out.join("\n"), bounds };
}

const outDir = process.argv[2];
const size = Number(process.argv[3] || 1280);
if (!outDir) {
  console.error("usage: node make-maps.mjs OUT_DIR [SIZE]");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
// A feature whose rings wind the wrong way covers the rest of the globe instead of itself
// (the 1:10m Maldives do); such a feature is left out rather than drawn over the sea.
const featureSets = {};
for (const [key, world] of Object.entries(ATLAS)) {
  featureSets[key] = topojson.feature(world, world.objects.countries).features
    .filter((f) => d3.geoArea(f) < 2 * Math.PI);
}
for (const c of COUNTRIES) {
  const file = path.join(outDir, c.file.replace(/\.png$/, ".svg"));
  const span = Math.max(c.box[2] - c.box[0], c.box[3] - c.box[1]);
  const { svg, bounds } = drawMap(c, featureSets[span > 7 ? "50m" : "10m"], size);
  fs.writeFileSync(file, svg);
  fs.writeFileSync(file.replace(/\.svg$/, ".json"), JSON.stringify(bounds, null, 2) + "\n");
  console.log(file);
}
