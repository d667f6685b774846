export const moduleName = 'util';
