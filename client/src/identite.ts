/** Application identity. */
export const NOM_APPLICATION = 'KESTOR Plumora';
