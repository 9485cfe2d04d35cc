/**
 * The publisher's three images (logo, manager's signature, circular stamp),
 * drawn here as SVG and served as data URLs: the embedded file table holds
 * exactly the application's own files, so these travel inside the script.
 */

function urlSvg(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg.replace(/\s*\n\s*/g, ' ').trim())}`;
}

const MARINE = '#1D3F91';
const OR = '#E8A808';

/** Word mark "KESTOR" with a gold bar, 160 × 40. */
export const LOGO_EDITEUR = urlSvg(`
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 160 40" width="160" height="40">
  <rect x="2" y="6" width="28" height="28" rx="6" fill="${MARINE}"/>
  <path d="M10 12v16M10 20l9-8M12 19l8 9" stroke="#FFFFFF" stroke-width="3" stroke-linecap="round" fill="none"/>
  <text x="38" y="28" font-family="Arial, Helvetica, sans-serif" font-size="22" font-weight="800"
    letter-spacing="1.5" fill="${MARINE}">KESTOR</text>
  <rect x="38" y="32" width="86" height="3" rx="1.5" fill="${OR}"/>
</svg>`);

/** A hand-written looking signature, 148 × 82. */
export const SIGNATURE_EDITEUR = urlSvg(`
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 148 82" width="148" height="82">
  <path d="M8 58c10-30 22-44 28-40s-8 38-4 40 14-30 22-30-4 26 2 27 10-20 18-21 0 18 6 18 12-16 20-16
    2 14 8 13 14-10 24-12" fill="none" stroke="#1B2A6B" stroke-width="2.4" stroke-linecap="round"
    stroke-linejoin="round"/>
  <path d="M14 66c30-6 70-8 118-4" fill="none" stroke="#1B2A6B" stroke-width="1.6" stroke-linecap="round"/>
</svg>`);

/** Circular stamp in the accent colour, 98 × 98. */
export const CACHET_EDITEUR = urlSvg(`
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 98 98" width="98" height="98">
  <defs><path id="c" d="M49 49m-34 0a34 34 0 1 1 68 0a34 34 0 1 1-68 0"/></defs>
  <g fill="none" stroke="${MARINE}" opacity="0.85">
    <circle cx="49" cy="49" r="46" stroke-width="3"/>
    <circle cx="49" cy="49" r="26" stroke-width="1.5"/>
  </g>
  <text font-family="Arial, Helvetica, sans-serif" font-size="8" font-weight="700" fill="${MARINE}" opacity="0.85"><textPath
    href="#c" textLength="206" lengthAdjust="spacing">KESTOR • ÉDITEUR OFFICIEL • LOGICIELS •</textPath></text>
  <text x="49" y="47" text-anchor="middle" font-family="Arial, Helvetica, sans-serif" font-size="11"
    font-weight="800" fill="${MARINE}" opacity="0.85">KESTOR</text>
  <text x="49" y="59" text-anchor="middle" font-family="Arial, Helvetica, sans-serif" font-size="7"
    fill="${OR}">★ ★ ★</text>
</svg>`);
